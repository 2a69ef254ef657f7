# Runs PROGRAM with ARGS ("~" between the arguments), without a log file, and checks
# that it exits with EXPECT_EXIT and that every regular expression of EXPECT ("~"
# between them) matches a line of what it printed on standard output and error.
unset(ENV{GEN_LOG_FILE})
string(REPLACE "~" ";" args "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
message("${out}")
if(NOT "${status}" STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_EXIT}")
endif()
# One list entry per line; a ";" of the output would split a line.
string(REPLACE ";" "," out "${out}")
string(REPLACE "\n" ";" lines "${out}")
string(REPLACE "~" ";" expected "${EXPECT}")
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
