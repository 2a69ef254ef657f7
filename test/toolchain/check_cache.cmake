# A build tree of the clang-cl toolchain file follows the file when it changes, as
# after a pull: the default libraries, the compile and the link flags that the file
# sets are cache entries, which CMake fills once. With a copy of the file in WORK
# whose settings are those of before the Universal C runtime (libmsvcrt.a, no
# _UCRT), a tree is configured; then the copy becomes the file as it is and the tree
# is configured again. Its entries must be those of a new tree, except what the user
# set: a flag added to an entry stays, and default libraries of the user's own win.
# A tree of a file from before the entries' parts were recorded is mended too.
#   cmake -DSOURCE=<source tree> -DWORK=<folder> -DGENERATOR=<generator> -P check_cache.cmake
cmake_minimum_required(VERSION 3.18)
set(entries CMAKE_C_STANDARD_LIBRARIES CMAKE_CXX_STANDARD_LIBRARIES CMAKE_C_FLAGS
  CMAKE_CXX_FLAGS CMAKE_SHARED_LINKER_FLAGS CMAKE_EXE_LINKER_FLAGS)
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE}/cmake/ DESTINATION ${WORK}/cmake)
set(toolchain ${WORK}/cmake/clang-cl-msvc-x86_64.cmake)
file(READ ${toolchain} now)

# The file as it was before the Universal C runtime: its C runtime and flags.
function(write_old)
  string(REPLACE "libucrt.a" "libmsvcrt.a" old "${now}")
  string(REPLACE " -D_UCRT" "" old "${old}")
  string(REPLACE " /alternatename:__chkstk=___chkstk_ms" "" old "${old}")
  if(old STREQUAL now)
    message(FATAL_ERROR "the toolchain file has none of the settings this test changes")
  endif()
  file(WRITE ${toolchain} "${old}")
endfunction()

function(configure tree)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${WORK}/${tree}
      -G ${GENERATOR} -DCMAKE_TOOLCHAIN_FILE=${toolchain} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc)
    message(FATAL_ERROR "${tree} does not configure:\n${out}")
  endif()
endfunction()

# An entry of a tree's cache, into the variable of its own name.
function(read tree)
  foreach(entry ${entries} ${ARGN})
    file(STRINGS ${WORK}/${tree}/CMakeCache.txt line REGEX "^${entry}:[A-Z]+=")
    string(FIND "${line}" "=" at)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${line}" ${at} -1 line)
    set(${entry} "${line}" PARENT_SCOPE)
  endforeach()
endfunction()

function(expect tree entry want)
  read(${tree})
  if(NOT "${${entry}}" STREQUAL "${want}")
    message(FATAL_ERROR "${tree}: ${entry} is\n  '${${entry}}'\nnot\n  '${want}'")
  endif()
endfunction()

# What a new tree of the file as it is holds.
file(WRITE ${toolchain} "${now}")
configure(new)
read(new)
foreach(entry ${entries})
  set(new_${entry} "${${entry}}")
endforeach()
if(NOT new_CMAKE_C_STANDARD_LIBRARIES MATCHES "libucrt\\.a" OR NOT new_CMAKE_C_FLAGS MATCHES "-D_UCRT")
  message(FATAL_ERROR "a new tree has no Universal C runtime: ${new_CMAKE_C_STANDARD_LIBRARIES}")
endif()

# Trees of the old file: one left as it is, one with a flag of the user's added, one
# with the user's own default libraries; and one whose cache has no record of the
# file's parts, as a tree of a file from before this test.
write_old()
configure(plain)
configure(flag)
read(flag)
configure(flag "-DCMAKE_C_FLAGS=${CMAKE_C_FLAGS} /DUSER_FLAG")
configure(user_libs -DCMAKE_C_STANDARD_LIBRARIES=user.lib)
configure(unrecorded)
read(plain)
if(NOT CMAKE_C_STANDARD_LIBRARIES MATCHES "libmsvcrt\\.a")
  message(FATAL_ERROR "the old file's tree links '${CMAKE_C_STANDARD_LIBRARIES}'")
endif()

# The pull: each tree configured again with the file as it is.
file(WRITE ${toolchain} "${now}")
foreach(tree plain flag user_libs)
  configure(${tree})
endforeach()
configure(unrecorded -U "ULMORA_TOOLCHAIN_PART_*")
foreach(entry ${entries})
  foreach(tree plain unrecorded)
    expect(${tree} ${entry} "${new_${entry}}")
  endforeach()
endforeach()
expect(flag CMAKE_C_FLAGS "${new_CMAKE_C_FLAGS} /DUSER_FLAG")
expect(flag CMAKE_C_STANDARD_LIBRARIES "${new_CMAKE_C_STANDARD_LIBRARIES}")
expect(user_libs CMAKE_C_STANDARD_LIBRARIES user.lib)
expect(user_libs CMAKE_CXX_STANDARD_LIBRARIES "${new_CMAKE_CXX_STANDARD_LIBRARIES}")
message(STATUS "toolchain cache: the trees of the old file follow the new one, the user's settings kept")
