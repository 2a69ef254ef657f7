# Compares the Linux SQL module and its twin with debug information with the stored
# ABI description; fails on any difference and shows abidiff's report. abidiff's
# status is a bit set: 0 means the same interface, anything else a difference or
# an error.
cmake_minimum_required(VERSION 3.16)
set(MODULE_WHAT "the module")
set(TWIN_WHAT "the module's twin with debug information")
foreach(binary MODULE TWIN)
  set(options)
  if(binary STREQUAL "TWIN")
    # Without debug information the comparison would cover symbols only.
    set(options --fail-no-debug-info)
  endif()
  execute_process(COMMAND ${ABIDIFF} ${options} ${BASELINE} ${${binary}}
    OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${${binary}_WHAT} differs from the ABI description "
      "(abidiff status ${rc}):\n${report}")
  endif()
  message(STATUS "${${binary}_WHAT}: the same interface as the description")
endforeach()
