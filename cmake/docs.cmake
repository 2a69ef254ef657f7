# The API reference (target docs): doxygen makes HTML and man pages from the public
# headers and the low-level services' header, every warning an error, so that a
# function, record, field, parameter, return value or code without documentation
# fails the build; then each function of a C header gets a man page of its own
# (docs/reference/split_man.cmake). The main page (docs/reference/mainpage.md.in) is
# written by hand, the functions grouped by task; the pages' examples are the
# programs of docs/reference/examples, which test/docs builds and runs, and the
# reference check (test/docs/check_reference.sh) holds the pages to both. Built with
# everything else where doxygen is found; installed under share/doc/UlmoraSQL/html
# and share/man/man3. Included once, from the top CMakeLists.txt, after the install
# directories are known.
find_program(ULMORA_DOXYGEN doxygen)
if(NOT ULMORA_DOXYGEN)
  message(STATUS "no doxygen: the API reference (target docs) is not built")
  return()
endif()

# The public headers, the C ones first, and the services' header, whose functions a
# program calls when it fills a record; a new header joins the reference by being here.
file(GLOB ULMORA_DOCS_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/code/sql/*.h)
file(GLOB _cpp_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/code/sql/*.hpp)
list(APPEND ULMORA_DOCS_HEADERS ${_cpp_headers} ${PROJECT_SOURCE_DIR}/code/gen/gen_lowlevel.h)

# The groups that the C headers define: doxygen writes the functions of such a group
# into the group's page, which split_man.cmake splits as it splits a header's.
set(ULMORA_DOCS_GROUPS "")
foreach(header ${ULMORA_DOCS_HEADERS})
  get_filename_component(name ${header} NAME)
  if(name MATCHES "\\.h$")
    file(STRINGS ${header} groups REGEX "@defgroup [a-z_0-9]+")
    foreach(line ${groups})
      string(REGEX MATCH "@defgroup ([a-z_0-9]+)" group "${line}")
      list(APPEND ULMORA_DOCS_GROUPS "${CMAKE_MATCH_1}:${name}")
    endforeach()
  endif()
endforeach()

set(ULMORA_DOCS_OUT ${PROJECT_BINARY_DIR}/docs)
set(ULMORA_DOCS_MAINPAGE ${ULMORA_DOCS_OUT}/mainpage.md)
configure_file(${PROJECT_SOURCE_DIR}/docs/reference/mainpage.md.in ${ULMORA_DOCS_MAINPAGE} @ONLY)
list(JOIN ULMORA_DOCS_HEADERS "\" \"" ULMORA_DOCS_INPUT)
set(ULMORA_DOCS_INPUT "\"${ULMORA_DOCS_INPUT}\" \"${ULMORA_DOCS_MAINPAGE}\"")
set(ULMORA_DOCS_STRIP "\"${PROJECT_SOURCE_DIR}/code/sql\" \"${PROJECT_SOURCE_DIR}/code/gen\"")
set(ULMORA_DOCS_EXAMPLES ${PROJECT_SOURCE_DIR}/docs/reference/examples)
file(GLOB ULMORA_DOCS_EXAMPLE_FILES CONFIGURE_DEPENDS ${ULMORA_DOCS_EXAMPLES}/*)
configure_file(${PROJECT_SOURCE_DIR}/docs/reference/Doxyfile.in ${ULMORA_DOCS_OUT}/Doxyfile @ONLY)

# Made afresh each time, so that no page of a function that is gone stays behind.
set(_stamp ${ULMORA_DOCS_OUT}/docs.stamp)
add_custom_command(OUTPUT ${_stamp}
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${ULMORA_DOCS_OUT}/html ${ULMORA_DOCS_OUT}/man
  COMMAND ${ULMORA_DOXYGEN} ${ULMORA_DOCS_OUT}/Doxyfile
  COMMAND ${CMAKE_COMMAND} -DMAN_DIR=${ULMORA_DOCS_OUT}/man/man3
    "-DGROUPS=${ULMORA_DOCS_GROUPS}" -P ${PROJECT_SOURCE_DIR}/docs/reference/split_man.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
  DEPENDS ${ULMORA_DOCS_HEADERS} ${ULMORA_DOCS_EXAMPLE_FILES} ${ULMORA_DOCS_OUT}/Doxyfile
    ${ULMORA_DOCS_MAINPAGE}
    ${PROJECT_SOURCE_DIR}/docs/reference/split_man.cmake
  WORKING_DIRECTORY ${ULMORA_DOCS_OUT}
  COMMENT "API reference: HTML and man pages"
  VERBATIM)
add_custom_target(docs ALL DEPENDS ${_stamp})

set(ULMORA_DOCS_HTML ${ULMORA_DOCS_OUT}/html)
set(ULMORA_DOCS_MAN ${ULMORA_DOCS_OUT}/man/man3)
# The HTML beside the licence (component docs); the man pages with the development
# files.
install(DIRECTORY ${ULMORA_DOCS_HTML} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
install(DIRECTORY ${ULMORA_DOCS_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR} COMPONENT development)
