# The ABI description of the Linux SQL module, checked or written.
# MODE=check compares the module and its twin with debug information with the
# stored description; it fails on any difference and shows abidiff's report.
# abidiff's status is a bit set: 0 means the same interface, anything else a
# difference or an error. MODE=write writes the description from the twin.
# Both hold for the optimised module only (FLAVOUR opt).
cmake_minimum_required(VERSION 3.16)

if(NOT FLAVOUR STREQUAL "opt")
  if(MODE STREQUAL "write")
    message(FATAL_ERROR "write the ABI description from an optimised configuration")
  endif()
  message(STATUS "ABI check skipped: the description is of the optimised module")
  return()
endif()

if(MODE STREQUAL "write")
  # No path of this machine: no corpus or compilation directory, no source
  # locations; the sources' own paths are relative (-ffile-prefix-map). Only what
  # the module defines: not the declarations of what it calls, which change with
  # the headers its source includes and which abidiff does not compare.
  execute_process(COMMAND ${ABIDW} --no-corpus-path --no-comp-dir-path --no-show-locs
    --drop-undefined-syms --out-file ${BASELINE} ${TWIN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "abidw failed (status ${rc})")
  endif()
  message(STATUS "wrote ${BASELINE}")
  return()
endif()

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
