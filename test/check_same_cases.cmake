# A cross build's suite lists the same GoogleTest cases as the native build's, not a
# subset: each program of PROGRAMS ("~" between them), run by EMULATOR ("~" between
# its words), beside the program of the same place in the native build tree NATIVE,
# compared case by case. CTest runs it (label cross) in a cross build BUILD; it
# reports itself skipped when NATIVE holds no such program.
string(REPLACE "~" ";" emulator "${EMULATOR}")
string(REPLACE "~" ";" programs "${PROGRAMS}")

# The cases a program lists: "Suite.Case", one list entry each. The program prints a
# suite's name ending with a dot, then its cases indented, a parameter after " #".
function(listed_cases out)
  execute_process(COMMAND ${ARGN} --gtest_list_tests RESULT_VARIABLE rc OUTPUT_VARIABLE text
    ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "${ARGN} --gtest_list_tests failed (${rc}): ${err}")
  endif()
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(cases)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*\\.)$")
      set(suite ${CMAKE_MATCH_1})
    elseif(line MATCHES "^  ([^ ]+)" AND DEFINED suite)
      list(APPEND cases ${suite}${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} ${cases} PARENT_SCOPE)
endfunction()

set(total 0)
foreach(program IN LISTS programs)
  file(RELATIVE_PATH place ${BUILD} ${program})
  string(REGEX REPLACE "\\.exe$" "" place ${place})
  if(NOT EXISTS ${NATIVE}/${place})
    message(STATUS "same cases skipped: no native program ${NATIVE}/${place} (build the "
      "release preset first)")
    return()
  endif()
  listed_cases(cross ${emulator} ${program})
  listed_cases(native ${NATIVE}/${place})
  set(missing ${native})
  list(REMOVE_ITEM missing ${cross})
  set(extra ${cross})
  list(REMOVE_ITEM extra ${native})
  if(missing OR extra OR NOT cross)
    list(JOIN missing "\n  " missing)
    list(JOIN extra "\n  " extra)
    message(FATAL_ERROR "${place} lists other cases than the native build's:\n"
      "not here:\n  ${missing}\nnot in the native build:\n  ${extra}")
  endif()
  list(LENGTH cross count)
  math(EXPR total "${total} + ${count}")
endforeach()
message(STATUS "the same ${total} cases as the native build")
