# Each test program of a Windows cross build runs under Wine: quietly, without the
# dialogs that offer to install Wine's extra components, in the Wine prefix
# ULMORA_WINEPREFIX (default: wine/ in the build tree; several build trees may share
# one, as the Windows stages of scripts/test.sh do), and without address-space
# randomisation where setarch can turn it off: with it, Wine now and then fails to
# map a Windows process's shared user data page and the program never starts (about
# one start in two thousand on a loaded machine, exit code 1, no output). Tests that
# run Wine themselves run under ULMORA_WINE_COMMAND, the same settings for any
# command. Included by the Windows toolchain files.
find_program(ULMORA_WINE NAMES wine wine64)
set(ULMORA_WINEPREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "Wine prefix of the tests")
if(NOT DEFINED ULMORA_WINE_NORANDOM)
  execute_process(COMMAND uname -m OUTPUT_VARIABLE _arch OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
  execute_process(COMMAND setarch "${_arch}" -R true RESULT_VARIABLE _norandom OUTPUT_QUIET
    ERROR_QUIET)
  if(_norandom EQUAL 0)
    set(_norandom setarch ${_arch} -R)
  else()
    set(_norandom "")
  endif()
  set(ULMORA_WINE_NORANDOM "${_norandom}" CACHE INTERNAL "Runs a command without address-space randomisation")
endif()
set(ULMORA_WINE_COMMAND ${ULMORA_WINE_NORANDOM} ${CMAKE_COMMAND} -E env WINEPREFIX=${ULMORA_WINEPREFIX}
  WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
if(ULMORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ULMORA_WINE_COMMAND} ${ULMORA_WINE})
endif()
