# Install rules: the public header and the low-level services declarations, both
# modules (on Windows the DLLs into bin, their import libraries into lib), a CMake
# config package and pkg-config files. Included once, from the top CMakeLists.txt.
#
# Version policy: a module's file name is its soname, so the targets carry no
# VERSION or SOVERSION (that would add a versioned soname and a symlink chain). The
# package version is recorded in the config package's version file and in the
# pkg-config files; a release keeps the binary interface within a major version.
#
# GNUInstallDirs picks the multiarch library directory (lib/<triple>) only for a native
# build under /usr; a Linux cross build takes its own everywhere, so that it and the
# native build, or two architectures, share one prefix without overwriting each other.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
    "Object code libraries (lib/<multiarch triple> in a cross build)")
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ULMORA_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/ulmora)
set(ULMORA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/UlmoraSQL)
set(ULMORA_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Imported as UlmoraSQL::SQL and UlmoraSQL::GenLowLevel.
set_target_properties(sql PROPERTIES EXPORT_NAME SQL)
set_target_properties(gen_lowlevel PROPERTIES EXPORT_NAME GenLowLevel)

# Install components, which the packages are made of: runtime (the modules), docs
# (the HTML reference, the guides, the example programs and the changelog), notices
# (the licence) and development, everything else, which a rule without a component
# of its own joins (the header, the import libraries, the config package, the
# pkg-config files, the reference's manual pages).
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME development)

# The licence travels with every copy (a Debian package has it as its copyright
# file instead: package.cmake), the changelog with the documentation.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT notices)
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT docs)
# The guides (docs/*.md) in guides/ and the example programs with what builds them
# against the installed package in examples/, side by side as in the source tree:
# a guide's relative link (../examples/sql_example.c, ../CHANGELOG.md) holds in both.
file(GLOB ULMORA_GUIDES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${ULMORA_GUIDES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/guides COMPONENT docs)
install(FILES ${PROJECT_SOURCE_DIR}/examples/sql_example.c
  ${PROJECT_SOURCE_DIR}/examples/sql_example.cpp ${PROJECT_SOURCE_DIR}/examples/expected_output.txt
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT docs)
install(FILES ${PROJECT_SOURCE_DIR}/examples/standalone/CMakeLists.txt
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT docs)
install(FILES ${PROJECT_SOURCE_DIR}/code/sql/sql_utils.h
  ${PROJECT_SOURCE_DIR}/code/sql/sql_utils.hpp
  ${PROJECT_SOURCE_DIR}/code/sql/sql_where.h
  ${PROJECT_SOURCE_DIR}/code/sql/sql_results.h
  ${PROJECT_SOURCE_DIR}/code/sql/sql_bridge.h
  ${PROJECT_SOURCE_DIR}/code/sql/sql_sqlite.h
  ${PROJECT_SOURCE_DIR}/code/sql/sql_libpq.h
  ${PROJECT_SOURCE_DIR}/code/sql/sql_bridge.hpp
  ${PROJECT_SOURCE_DIR}/code/sql/sql_sqlite.hpp
  ${PROJECT_SOURCE_DIR}/code/sql/sql_libpq.hpp
  ${PROJECT_SOURCE_DIR}/code/gen/gen_lowlevel.h
  DESTINATION ${ULMORA_INSTALL_INCLUDEDIR})
install(TARGETS sql gen_lowlevel EXPORT UlmoraSQLTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  INCLUDES DESTINATION ${ULMORA_INSTALL_INCLUDEDIR})
# Windows with MinGW: the MSVC-style import libraries beside the MinGW ones (an MSVC
# build installs its own .lib as each module's import library above).
if(ULMORA_MSVC_IMPORT_LIBS)
  install(FILES ${ULMORA_MSVC_IMPORT_LIBS} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
# Windows with MSVC: the program database of each DLL beside it, for the configurations
# that make one, so that a debugger finds it where the DLL is.
if(MSVC)
  install(FILES $<TARGET_PDB_FILE:sql> $<TARGET_PDB_FILE:gen_lowlevel>
    DESTINATION ${CMAKE_INSTALL_BINDIR} CONFIGURATIONS Debug RelWithDebInfo)
endif()
install(EXPORT UlmoraSQLTargets NAMESPACE UlmoraSQL:: DESTINATION ${ULMORA_INSTALL_CMAKEDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/UlmoraSQLConfig.cmake.in
  ${PROJECT_BINARY_DIR}/UlmoraSQLConfig.cmake INSTALL_DESTINATION ${ULMORA_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/UlmoraSQLConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/UlmoraSQLConfig.cmake
  ${PROJECT_BINARY_DIR}/UlmoraSQLConfigVersion.cmake DESTINATION ${ULMORA_INSTALL_CMAKEDIR})

# The pkg-config files, one per module: ulmora-sql, which requires ulmora-genlowlevel,
# so that `pkg-config --libs ulmora-sql` links both modules (a program that fills a
# record by hand calls the services itself) and --print-requires shows it. Each
# finds the prefix from its own place (${pcfiledir}), so it stays right under
# `cmake --install --prefix` and a moved tree. The modules are not named lib*.so, so
# they are linked by file name (-l:); the generator expression gives the file that
# the linker takes on each platform (the import library on Windows).
file(RELATIVE_PATH ULMORA_PC_TO_PREFIX /prefix/${ULMORA_INSTALL_PKGCONFIGDIR} /prefix)
string(REGEX REPLACE "/$" "" ULMORA_PC_TO_PREFIX "${ULMORA_PC_TO_PREFIX}")
# One file per flavour, as a multi-configuration build holds both; the one of the
# configuration being installed is installed. The installed file is removed first:
# install compares times to the second and would keep the other flavour's file,
# generated in the same second.
# A file without a target is one of a header-only part, which links nothing of its
# own: what it requires gives the flags.
function(ulmora_pkg_config name target title description requires)
  set(pc_title ${title})
  set(pc_description "${description}")
  set(pc_target ${target})
  set(pc_requires "")
  if(requires)
    set(pc_requires "Requires: ${requires}\n")
  endif()
  set(template ulmora.pc.in)
  if(NOT target)
    set(template ulmora-headers.pc.in)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${template} ${PROJECT_BINARY_DIR}/${name}.pc.gen
    @ONLY)
  set(pc ${PROJECT_BINARY_DIR}/pkgconfig/${ULMORA_FLAVOUR}/${name}.pc)
  file(GENERATE OUTPUT ${pc} INPUT ${PROJECT_BINARY_DIR}/${name}.pc.gen)
  set(installed ${ULMORA_INSTALL_PKGCONFIGDIR}/${name}.pc)
  if(NOT IS_ABSOLUTE ${installed})
    set(installed "\${CMAKE_INSTALL_PREFIX}/${installed}")
  endif()
  install(CODE "file(REMOVE \"\$ENV{DESTDIR}${installed}\")")
  install(FILES ${pc} DESTINATION ${ULMORA_INSTALL_PKGCONFIGDIR})
endfunction()
ulmora_pkg_config(ulmora-genlowlevel gen_lowlevel UlmoraGenLowLevel
  "Low-level services of the Ulmora framework, stand-in (${ULMORA_GEN_NAME})" "")
ulmora_pkg_config(ulmora-sql sql UlmoraSQL
  "SQL module of the Ulmora framework (${ULMORA_SQL_NAME})" ulmora-genlowlevel)
# The database bridges, headers over a database's C library: their files require the
# module's and the database's own (sqlite3, libpq), which the program's machine has
# where it uses that database.
ulmora_pkg_config(ulmora-sql-sqlite "" UlmoraSQLSQLite
  "The SQL module's bridge to SQLite (sql_sqlite.h)" "ulmora-sql, sqlite3")
ulmora_pkg_config(ulmora-sql-libpq "" UlmoraSQLlibpq
  "The SQL module's bridge to PostgreSQL's libpq (sql_libpq.h)" "ulmora-sql, libpq")
