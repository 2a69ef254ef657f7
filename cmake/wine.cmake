# Each test program of a Windows cross build runs under Wine: quietly, without the
# dialogs that offer to install Wine's extra components, in the Wine prefix
# ULMORA_WINEPREFIX (default: wine/ in the build tree; several build trees may share
# one, as the Windows stages of scripts/test.sh do). Included by the Windows
# toolchain files.
find_program(ULMORA_WINE NAMES wine wine64)
set(ULMORA_WINEPREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "Wine prefix of the tests")
if(ULMORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${ULMORA_WINEPREFIX}
    WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= ${ULMORA_WINE})
endif()
