# Windows: the SQL DLL's export table from the definition file, and the delay-loaded
# binding of the low-level services DLL, for the MSVC toolchain (cl or clang-cl with
# link or lld-link) and for MinGW-w64. Included from the top CMakeLists.txt once the
# targets sql and gen_lowlevel exist.

set(ULMORA_MSVC_IMPORT_LIBS "")

# The definition file is the export table: by name, nothing else.
target_sources(sql PRIVATE ${ULMORA_SQL_DEF})
set_target_properties(sql gen_lowlevel PROPERTIES IMPORT_PREFIX "")
# Each DLL's version resource (cmake/version.rc.in), one per flavour, as the file
# name differs; the copyright is the licence's.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ULMORA_RC_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
function(ulmora_version_resource target description)
  set(ULMORA_RC_TARGET ${target})
  set(ULMORA_RC_DESCRIPTION "${description}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${PROJECT_BINARY_DIR}/${target}.rc.gen
    @ONLY)
  set(rc ${PROJECT_BINARY_DIR}/${target}.${ULMORA_FLAVOUR}.rc)
  file(GENERATE OUTPUT ${rc} INPUT ${PROJECT_BINARY_DIR}/${target}.rc.gen)
  target_sources(${target} PRIVATE ${rc})
endfunction()
ulmora_version_resource(sql "SQL module of the Ulmora framework")
ulmora_version_resource(gen_lowlevel "Low-level services of the Ulmora framework (stand-in)")

# The low-level services DLL is delay-loaded: bound at the first call of one of its
# functions, not when the SQL DLL loads.
if(MSVC)
  # The linker fills the delay-import directory; the helper that binds at the first
  # call comes from delayimp.lib, or from where the toolchain file says.
  set(ULMORA_DELAYLOAD_LIBRARY delayimp CACHE STRING "The library of the delay-load helper")
  target_link_libraries(sql PRIVATE gen_lowlevel ${ULMORA_DELAYLOAD_LIBRARY})
  target_link_options(sql PRIVATE "/DELAYLOAD:${ULMORA_GEN_NAME}.dll")
  # As with MinGW below, the SQL DLL's entry point is its own DllMain. A toolchain
  # without the C runtime's start-up code (ULMORA_NO_CRT_STARTUP) gives the stand-in,
  # which has no DllMain, no entry point: the C runtime's DLLs set themselves up when
  # they load.
  target_link_options(sql PRIVATE /entry:DllMain)
  if(ULMORA_NO_CRT_STARTUP)
    target_link_options(gen_lowlevel PRIVATE /noentry)
  endif()
else()
  # MinGW has no /DELAYLOAD: the SQL DLL links a delay-import library instead of
  # the import library, made by dlltool from the functions the header declares.
  file(STRINGS ${PROJECT_SOURCE_DIR}/code/gen/gen_lowlevel.h _gen_decls
    REGEX "^ULMORA_GEN_API ")
  string(REGEX MATCHALL "gen__[a-z0-9_]+\\(" _gen_names "${_gen_decls}")
  string(REPLACE "(" "" _gen_names "${_gen_names}")
  list(JOIN _gen_names "\n  " _gen_names)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/code/gen/gen_lowlevel.h)
  if(NOT CMAKE_DLLTOOL)
    message(FATAL_ERROR "the MinGW build needs dlltool (set CMAKE_DLLTOOL)")
  endif()
  # One delay-import library per flavour, each naming its flavour's DLL. dlltool
  # names the library's symbols after its output path: a bare file name keeps the
  # build machine's paths out of the module.
  set(_gen_delay_libs "")
  foreach(flavour IN LISTS ULMORA_FLAVOURS)
    set(_gen_dll Ulmora.${ULMORA_PLATFORM}.${flavour}.GenLowLevel.dll)
    set(_gen_def ${PROJECT_BINARY_DIR}/gen_lowlevel.${flavour}.def)
    file(WRITE ${_gen_def} "LIBRARY \"${_gen_dll}\"\nEXPORTS\n  ${_gen_names}\n")
    set(_gen_delay ${PROJECT_BINARY_DIR}/lib/gen_lowlevel_delay.${flavour}.a)
    add_custom_command(OUTPUT ${_gen_delay}
      COMMAND ${CMAKE_DLLTOOL} --input-def ${_gen_def} --dllname ${_gen_dll}
        --output-delaylib gen_lowlevel_delay.${flavour}.a
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/lib
      DEPENDS ${_gen_def} VERBATIM)
    list(APPEND _gen_delay_libs ${_gen_delay})
  endforeach()
  add_custom_target(gen_lowlevel_delay DEPENDS ${_gen_delay_libs})
  add_dependencies(sql gen_lowlevel_delay)
  # The services module after it, as with MSVC: the exported target records it as a
  # module that UlmoraSQL::SQL needs at run time, so that a consumer's
  # $<TARGET_RUNTIME_DLLS> holds both DLLs. The linker takes every name from the
  # delay-import library, which comes first; the import library adds nothing (the
  # import table test checks it).
  target_link_libraries(sql PRIVATE
    ${PROJECT_BINARY_DIR}/lib/gen_lowlevel_delay.${ULMORA_FLAVOUR}.a gen_lowlevel)
  # An MSVC-style import library (.lib) beside each MinGW one (.dll.a), made by
  # llvm-dlltool from the same definition files, for programs that MSVC's linkers
  # link against the MinGW-built DLLs. Installed with them (cmake/install.cmake).
  include(${CMAKE_CURRENT_LIST_DIR}/llvm-tools.cmake)
  ulmora_find_llvm(ULMORA_LLVM_DLLTOOL llvm-dlltool)
  if(ULMORA_LLVM_DLLTOOL)
    set(_gen_def ${PROJECT_BINARY_DIR}/gen_lowlevel.${ULMORA_FLAVOUR}.def)
    foreach(target sql gen_lowlevel)
      set(_def ${ULMORA_SQL_DEF})
      if(target STREQUAL gen_lowlevel)
        set(_def ${_gen_def})
      endif()
      set(_lib $<TARGET_LINKER_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.lib)
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${ULMORA_LLVM_DLLTOOL} -m i386:x86-64 -d ${_def} -l ${_lib} VERBATIM)
      list(APPEND ULMORA_MSVC_IMPORT_LIBS ${_lib})
    endforeach()
  else()
    message(STATUS "no llvm-dlltool (Debian: llvm-${ULMORA_LLVM_VERSION}): no MSVC-style import libraries")
  endif()
  # The module's entry point is its DllMain itself, not the C runtime's start-up
  # code: loading and unloading do nothing else. The module has no static
  # constructor, destructor or thread-local data for that code to run.
  target_link_options(sql PRIVATE -nostartfiles -Wl,--entry=DllMain)
  # A DLL without debug information carries no symbol table and none of the DWARF
  # sections that MinGW's own runtime objects bring in, as an MSVC-built one.
  foreach(target sql gen_lowlevel)
    target_link_options(${target} PRIVATE $<$<OR:$<CONFIG:Release>,$<CONFIG:MinSizeRel>>:-s>)
  endforeach()
endif()

# The test suite of this build run against the DLLs of another build of the same
# sources, such as the MSVC-ABI build, whose toolchain cannot build the test
# programs (preset win64-msvc-suite): with ULMORA_TEST_DLLS_FROM naming that build's
# folder of DLLs, each module's DLL is replaced by the one of the same name from
# there once it is linked. The import libraries stay this build's; both DLLs export
# the same names, so the programs bind to the replacements.
set(ULMORA_TEST_DLLS_FROM "" CACHE PATH "Folder of the DLLs the tests run against")
if(ULMORA_TEST_DLLS_FROM)
  foreach(target sql gen_lowlevel)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy ${ULMORA_TEST_DLLS_FROM}/$<TARGET_FILE_NAME:${target}>
        $<TARGET_FILE:${target}> VERBATIM)
  endforeach()
endif()

# The installed tree of each configuration names no directory of this machine
# (label install): installed into a temporary prefix and scanned, its program
# databases with it. In the MSVC-ABI tree too, which builds no test suite.
if(ULMORA_TOP_LEVEL AND CMAKE_HOST_UNIX AND (ULMORA_BUILD_TESTS OR MSVC))
  enable_testing()
  # A clang-cl older than 16 cannot leave its command line out of the program
  # databases: only then does the scan let it stand.
  set(_command_lines "")
  if(MSVC AND NOT ULMORA_NO_CODEVIEW_COMMAND_LINE)
    set(_command_lines --command-lines)
  endif()
  add_test(NAME install_paths
    COMMAND bash ${PROJECT_SOURCE_DIR}/test/install/check_paths.sh ${_command_lines} --install
      ${PROJECT_BINARY_DIR} $<CONFIG> ${PROJECT_SOURCE_DIR})
  set_tests_properties(install_paths PROPERTIES LABELS install RESOURCE_LOCK install_tree)
endif()
