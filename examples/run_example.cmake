# Runs each program of PROGRAM ("~" between them) with ARGS ("~" between the
# arguments), without a log file, and checks that it exits with EXPECT_EXIT and that
# what it printed on standard output and error, in the order printed, either
# equals the file EXPECT_FILE or has a line matching each regular expression of
# EXPECT ("~" between them).
unset(ENV{GEN_LOG_FILE})
# An argument may hold a ";": escaped, it does not split the list.
string(REPLACE ";" "\\;" args "${ARGS}")
string(REPLACE "~" ";" args "${args}")
string(REPLACE "~" ";" programs "${PROGRAM}")
string(REPLACE "~" ";" expected "${EXPECT}")
if(EXPECT_FILE)
  file(READ "${EXPECT_FILE}" expected_output)
endif()

foreach(program IN LISTS programs)
  execute_process(COMMAND ${program} ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  message("== ${program}\n${out}")
  if(NOT "${status}" STREQUAL "${EXPECT_EXIT}")
    message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_EXIT}")
  endif()
  if(EXPECT_FILE AND NOT out STREQUAL expected_output)
    message(FATAL_ERROR "the output differs from ${EXPECT_FILE}")
  endif()
  # One list entry per line; a ";" of the output would split a line.
  string(REPLACE ";" "," out "${out}")
  string(REPLACE "\n" ";" lines "${out}")
  foreach(re IN LISTS expected)
    set(found FALSE)
    foreach(line IN LISTS lines)
      if(line MATCHES "${re}")
        set(found TRUE)
        break()
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "no line matches: ${re}")
    endif()
  endforeach()
endforeach()
