# Windows: the SQL DLL's export table from the definition file, and the delay-loaded
# binding of the low-level services DLL, for the MSVC toolchain (cl or clang-cl with
# link or lld-link) and for MinGW-w64. Included from the top CMakeLists.txt once the
# targets sql and gen_lowlevel exist.

# The definition file is the export table: by name, nothing else.
target_sources(sql PRIVATE ${ULMORA_SQL_DEF})
set_target_properties(sql gen_lowlevel PROPERTIES IMPORT_PREFIX "")
# The low-level services DLL is delay-loaded: bound at the first call of one of its
# functions, not when the SQL DLL loads.
if(MSVC)
  target_link_libraries(sql PRIVATE gen_lowlevel delayimp)
  target_link_options(sql PRIVATE "/DELAYLOAD:${ULMORA_GEN_NAME}.dll")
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
  add_dependencies(sql gen_lowlevel_delay gen_lowlevel)
  target_link_libraries(sql PRIVATE
    ${PROJECT_BINARY_DIR}/lib/gen_lowlevel_delay.${ULMORA_FLAVOUR}.a)
  # The module's entry point is its DllMain itself, not the C runtime's start-up
  # code: loading and unloading do nothing else. The module has no static
  # constructor, destructor or thread-local data for that code to run.
  target_link_options(sql PRIVATE -nostartfiles -Wl,--entry=DllMain)
endif()
