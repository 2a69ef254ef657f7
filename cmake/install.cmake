# Install rules: the public header and the low-level services declarations, both
# modules (on Windows the DLLs into bin, their import libraries into lib), a CMake
# config package and a pkg-config file. Included once, from the top CMakeLists.txt.
#
# Version policy: a module's file name is its soname, so the targets carry no
# VERSION or SOVERSION (that would add a versioned soname and a symlink chain). The
# package version is recorded in the config package's version file and in the
# pkg-config file; a release keeps the binary interface within a major version.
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

# The licence travels with every copy, the changelog beside it.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/code/sql/sql_utils.h
  ${PROJECT_SOURCE_DIR}/code/gen/gen_lowlevel.h
  DESTINATION ${ULMORA_INSTALL_INCLUDEDIR})
install(TARGETS sql gen_lowlevel EXPORT UlmoraSQLTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${ULMORA_INSTALL_INCLUDEDIR})
# Windows with MinGW: the MSVC-style import libraries beside the MinGW ones (an MSVC
# build installs its own .lib as each module's import library above).
if(ULMORA_MSVC_IMPORT_LIBS)
  install(FILES ${ULMORA_MSVC_IMPORT_LIBS} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
install(EXPORT UlmoraSQLTargets NAMESPACE UlmoraSQL:: DESTINATION ${ULMORA_INSTALL_CMAKEDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/UlmoraSQLConfig.cmake.in
  ${PROJECT_BINARY_DIR}/UlmoraSQLConfig.cmake INSTALL_DESTINATION ${ULMORA_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/UlmoraSQLConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/UlmoraSQLConfig.cmake
  ${PROJECT_BINARY_DIR}/UlmoraSQLConfigVersion.cmake DESTINATION ${ULMORA_INSTALL_CMAKEDIR})

# The pkg-config file finds the prefix from its own place (${pcfiledir}), so it stays
# right under `cmake --install --prefix` and a moved tree. The module is not named
# lib*.so, so it is linked by file name (-l:); the generator expression gives the
# file that the linker takes on each platform (the import library on Windows).
file(RELATIVE_PATH ULMORA_PC_TO_PREFIX /prefix/${ULMORA_INSTALL_PKGCONFIGDIR} /prefix)
string(REGEX REPLACE "/$" "" ULMORA_PC_TO_PREFIX "${ULMORA_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/ulmora-sql.pc.in ${PROJECT_BINARY_DIR}/ulmora-sql.pc.gen
  @ONLY)
# One file per flavour, as a multi-configuration build holds both; the one of the
# configuration being installed is installed. The installed file is removed first:
# install compares times to the second and would keep the other flavour's file,
# generated in the same second.
set(_pc ${PROJECT_BINARY_DIR}/pkgconfig/${ULMORA_FLAVOUR}/ulmora-sql.pc)
file(GENERATE OUTPUT ${_pc} INPUT ${PROJECT_BINARY_DIR}/ulmora-sql.pc.gen)
set(_pc_installed ${ULMORA_INSTALL_PKGCONFIGDIR}/ulmora-sql.pc)
if(NOT IS_ABSOLUTE ${_pc_installed})
  set(_pc_installed "\${CMAKE_INSTALL_PREFIX}/${_pc_installed}")
endif()
install(CODE "file(REMOVE \"\$ENV{DESTDIR}${_pc_installed}\")")
install(FILES ${_pc} DESTINATION ${ULMORA_INSTALL_PKGCONFIGDIR})
