# Configures, builds and runs the parent project of this folder in WORK, with the
# library's source tree SOURCE taken in by VIA (add_subdirectory or FetchContent),
# with GENERATOR and the C and C++ compilers CC, CXX of the library's own build.
# The program must answer "consumer: ok".
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${WORK} -G ${GENERATOR}
    -DULMORA_SOURCE=${SOURCE} -DULMORA_VIA=${VIA} -DCMAKE_C_COMPILER=${CC}
    -DCMAKE_CXX_COMPILER=${CXX}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "the parent project does not configure (${VIA}):\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target parent
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "the parent project does not build (${VIA}):\n${out}")
endif()
file(GLOB_RECURSE program ${WORK}/parent ${WORK}/parent.exe)
execute_process(COMMAND ${program} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc OR NOT out STREQUAL "consumer: ok\n")
  message(FATAL_ERROR "the parent's program (${VIA}) said: ${out}${err}")
endif()
message(STATUS "${VIA}: the parent built and ran UlmoraSQL::SQL")
