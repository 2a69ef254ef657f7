# Packages made by CPack from the install rules (`cpack` in a build tree, or the
# package preset), into packages/ of the build tree. Included once, from the top
# CMakeLists.txt of a top-level build, after the install rules.
#
# Linux: three Debian packages, one per install component (install.cmake): ulmora-sql
# holds the modules, ulmora-sql-dev everything a program is built with (the
# headers, the config package, the pkg-config files, the manual pages) and depends
# on the first at the same version, ulmora-sql-doc (Architecture all) the HTML
# reference, the guides and the example programs. dpkg-shlibdeps works out what the
# modules need. The licence and the changelog go into each package's own
# documentation directory, as Debian's copyright and changelog files.
#
# Windows: one ZIP of the whole installed tree, named for win64 and the toolchain.
set(ULMORA_PACKAGE_CONTACT "The Ulmora SQL module authors <sql-module@ulmora.invalid>"
  CACHE STRING "The maintainer named in the packages: name <address>")
set(CPACK_PACKAGE_NAME ulmora-sql)
set(CPACK_PACKAGE_VENDOR "The Ulmora SQL module authors")
set(CPACK_PACKAGE_CONTACT "${ULMORA_PACKAGE_CONTACT}")
# The long description in lines of Debian's width; each package gives its own
# synopsis and adds a paragraph.
set(_ulmora_description "\
A dynamic library of plain C functions for application developers in C and
C++: it maps SQL statement keywords, column types and comparison operators to
codes and back, checks SQL identifiers, keeps a growable SQL text buffer,
builds search conditions, and copies, merges and releases the records that
carry searches, result rows and values. It reaches no database itself.")
set(CPACK_PACKAGE_DESCRIPTION "${_ulmora_description}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(NOT WIN32)
  set(CPACK_STRIP_FILES ON) # the symbol tables, as Debian ships modules
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime development docs)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A cross build's packages are of its target's architecture (CPack would take this
  # machine's); dpkg-shlibdeps then needs that architecture's C library installed.
  if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
    execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
      OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
  endif()
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ulmora-sql)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "SQL module of the Ulmora application framework
${_ulmora_description}
.
This package holds the SQL module and the stand-in for the framework's
low-level services module, which the SQL module loads.")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ulmora-sql-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  # The bridges' headers and pkg-config files are for programs that use SQLite or
  # libpq: an optional part, whose development packages the package suggests.
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "libsqlite3-dev, libpq-dev, ulmora-sql-doc")
  set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "SQL module of the Ulmora framework: development files
${_ulmora_description}
.
This package holds what a program is built with: the public header, the
header-only layers and database bridges, the low-level services' declarations,
the CMake config package, the pkg-config files and the manual pages.")

  # The documentation, for every architecture. Its HTML takes jQuery from Debian's
  # package, through a link where doxygen put its own copy (link_javascript.cmake).
  set(CPACK_DEBIAN_DOCS_PACKAGE_NAME ulmora-sql-doc)
  set(CPACK_DEBIAN_DOCS_PACKAGE_SECTION doc)
  set(CPACK_DEBIAN_DOCS_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_DOCS_PACKAGE_DEPENDS libjs-jquery)
  set(CPACK_COMPONENT_DOCS_DESCRIPTION "SQL module of the Ulmora framework: documentation
${_ulmora_description}
.
This package holds the API reference in HTML, the guides to the module, its
header-only layers, database bridges and packages, and the example programs
with what builds them against the installed development files.")

  # The modules lie in the loader's own directories, so ldconfig is triggered. Their
  # symbols file, written from the built modules, gives the programs of other
  # packages their dependency on this one.
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/symbols
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DVERSION=${PROJECT_VERSION}
      -DPACKAGE=${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} -DOUTPUT=${PROJECT_BINARY_DIR}/debian/symbols
      "-DMODULES=$<TARGET_FILE:gen_lowlevel>;$<TARGET_FILE:sql>"
      -P ${PROJECT_SOURCE_DIR}/cmake/debian/symbols.cmake
    DEPENDS gen_lowlevel sql ${PROJECT_SOURCE_DIR}/cmake/debian/symbols.cmake VERBATIM)
  add_custom_target(ulmora_debian_symbols ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/symbols)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers
    ${PROJECT_BINARY_DIR}/debian/symbols)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/drop_ldconfig_calls.cmake)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/compress_man_pages.cmake
    ${PROJECT_SOURCE_DIR}/cmake/debian/link_javascript.cmake)

  # Each package's documentation directory: the licence as Debian's copyright file,
  # a Debian changelog of this version (compressed as Debian wants it, without a
  # time stamp) and, for the modules, lintian's overrides. These rules install only
  # with their component, as CPack installs it, not in a whole install.
  string(TIMESTAMP ULMORA_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in
    ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND gzip -9n -c changelog > changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/debian)
  add_custom_target(ulmora_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  foreach(component runtime development docs)
    string(TOUPPER ${component} _component)
    set(package ${CPACK_DEBIAN_${_component}_PACKAGE_NAME})
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
      RENAME copyright COMPONENT ${component} EXCLUDE_FROM_ALL)
    install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  endforeach()
  # The HTML reference registered with doc-base, which lists it for the readers of
  # the machine's documentation.
  if(TARGET docs)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/doc-base.in
      ${PROJECT_BINARY_DIR}/debian/doc-base @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/debian/doc-base
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc-base RENAME ${CPACK_DEBIAN_DOCS_PACKAGE_NAME}
      COMPONENT docs EXCLUDE_FROM_ALL)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/ulmora-sql.overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ulmora-sql
    COMPONENT runtime EXCLUDE_FROM_ALL)
else()
  # Windows: one ZIP of the whole installed tree, holding one folder of its own
  # name, which is the platform's and the toolchain's: the MinGW DLLs and those of
  # the MSVC toolchain are built for different C runtimes. A multi-configuration
  # tree packs the configurations cpack is given (-C "Debug;Release"), both
  # flavours in one tree.
  set(CPACK_GENERATOR ZIP)
  if(MSVC)
    set(_toolchain msvc)
  else()
    set(_toolchain mingw)
  endif()
  set(CPACK_PACKAGE_FILE_NAME ulmora-sql-${PROJECT_VERSION}-${ULMORA_PLATFORM}-${_toolchain})
  # The name is kept here: CPack's module sets it to its source package's.
  set(ULMORA_PACKAGE_ZIP ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)

  # The ZIP's own README.txt, at the top of its folder: what it holds, its C runtime,
  # the ways in with CMake and with a linker alone, what a program ships. Written
  # for the toolchain here and put into the ZIP alone (zip_readme.cmake): an install
  # into a shared prefix gets none.
  if(MSVC)
    set(ZIP_TOOLCHAIN "clang-cl and lld-link, for the MSVC ABI")
    set(ZIP_CONTENTS "\
  bin/Ulmora.win64.dbg.*.pdb                   the dbg DLLs' program databases
  lib/Ulmora.win64.<flavour>.*.lib             the import libraries")
    set(ZIP_FLAVOURS "dbg (Debug: unoptimised, with program databases) and opt
(Release: optimised), each a pair of DLLs of its own names.")
    set(ZIP_RUNTIME "\
The DLLs of both flavours use the Universal C runtime (the api-ms-win-crt-* DLLs,
part of Windows 10 and later), as Visual Studio links it, and no other runtime
DLL: neither the Visual C++ runtime's nor a debug runtime's.")
    set(ZIP_LINKING "\
  cl /I<folder>/include/ulmora app.c <folder>/lib/Ulmora.win64.opt.SQL.lib
     (and <folder>/lib/Ulmora.win64.opt.GenLowLevel.lib)
  clang-cl takes the same; MinGW-w64's gcc links the .lib files too:
  x86_64-w64-mingw32-gcc -I<folder>/include/ulmora app.c <folder>/lib/Ulmora.win64.opt.SQL.lib")
    set(ZIP_SHIPPING "The .pdb files are for a debugger on the developer's machine, not to ship.")
  else()
    set(ZIP_TOOLCHAIN "MinGW-w64")
    set(ZIP_CONTENTS "\
  lib/Ulmora.win64.<flavour>.*.dll.a           the import libraries for MinGW's linker
  lib/Ulmora.win64.<flavour>.*.lib             the import libraries for MSVC's (cl, clang-cl)")
    set(ZIP_FLAVOURS "opt (optimised, as released), the only one this ZIP holds.")
    set(ZIP_RUNTIME "\
The DLLs use msvcrt.dll, the C runtime that every Windows has; MinGW's C and C++
runtime libraries are linked into them statically, so no MinGW DLL travels with
them.")
    set(ZIP_LINKING "\
  x86_64-w64-mingw32-gcc -I<folder>/include/ulmora app.c <folder>/lib/Ulmora.win64.opt.SQL.dll.a
     (and <folder>/lib/Ulmora.win64.opt.GenLowLevel.dll.a)
  cl /I<folder>/include/ulmora app.c <folder>/lib/Ulmora.win64.opt.SQL.lib
     (and <folder>/lib/Ulmora.win64.opt.GenLowLevel.lib)")
    set(ZIP_SHIPPING "")
  endif()
  # Windows' line ends, the substituted lines' too: a second pass sees them as its own.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/zip-README.txt.in ${PROJECT_BINARY_DIR}/README.txt.gen
    @ONLY)
  configure_file(${PROJECT_BINARY_DIR}/README.txt.gen ${PROJECT_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  set(CPACK_ULMORA_ZIP_README ${PROJECT_BINARY_DIR}/README.txt)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/zip_readme.cmake)
endif()

include(CPack)

# The packages' own tests (label package), run after cpack has made them: the package
# preset's workflow configures, builds, packages and then tests.
option(ULMORA_PACKAGE_TESTS "Test the packages that cpack makes in this build tree" OFF)
if(ULMORA_PACKAGE_TESTS AND NOT WIN32)
  enable_testing()
  add_test(NAME deb_packages COMMAND bash ${PROJECT_SOURCE_DIR}/test/package/check_debs.sh
    ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(deb_packages PROPERTIES LABELS package)
endif()
# The ZIP, unpacked into a fresh folder and taken in by a consumer project of this
# build's toolchain file under Wine, in each configuration it holds.
if(ULMORA_PACKAGE_TESTS AND WIN32 AND CMAKE_HOST_UNIX)
  enable_testing()
  set(_configs Release)
  if(MSVC)
    set(_configs Debug Release)
  endif()
  foreach(config IN LISTS _configs)
    add_test(NAME zip_package_${config}
      COMMAND ${ULMORA_WINE_COMMAND}
        bash ${PROJECT_SOURCE_DIR}/test/install/check_windows.sh ${CMAKE_TOOLCHAIN_FILE}
          ${ULMORA_PACKAGE_ZIP} ${config})
    set_tests_properties(zip_package_${config} PROPERTIES LABELS package)
  endforeach()
endif()
