# Configures, builds and runs the parent project of this folder in WORK, with the
# library's source tree SOURCE taken in by VIA (add_subdirectory or FetchContent),
# with GENERATOR and the C and C++ compilers CC, CXX of the library's own build.
# Its programs must answer "consumer: ok" and "results: ok".
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${WORK} -G ${GENERATOR}
    -DULMORA_SOURCE=${SOURCE} -DULMORA_VIA=${VIA} -DCMAKE_C_COMPILER=${CC}
    -DCMAKE_CXX_COMPILER=${CXX}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "the parent project does not configure (${VIA}):\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target parent_consumer parent_results
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "the parent project does not build (${VIA}):\n${out}")
endif()
foreach(program consumer results)
  file(GLOB_RECURSE exe ${WORK}/parent_${program} ${WORK}/parent_${program}.exe)
  execute_process(COMMAND ${exe} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc OR NOT out STREQUAL "${program}: ok\n")
    message(FATAL_ERROR "the parent's ${program} (${VIA}) said: ${out}${err}")
  endif()
endforeach()
message(STATUS "${VIA}: the parent built and ran its programs with UlmoraSQL::SQL alone")
