# Each test program of a Windows cross build runs under Wine: quietly, without the
# dialogs that offer to install Wine's extra components, in the Wine prefix
# ULMORA_WINEPREFIX (default: wine/ in the build tree; several build trees may share
# one, as the Windows stages of scripts/test.sh do). ULMORA_WINE_ENV is that
# environment, for tests that run Wine themselves. Included by the Windows
# toolchain files.
find_program(ULMORA_WINE NAMES wine wine64)
set(ULMORA_WINEPREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "Wine prefix of the tests")
set(ULMORA_WINE_ENV WINEPREFIX=${ULMORA_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
if(ULMORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${ULMORA_WINE_ENV} ${ULMORA_WINE})
endif()
