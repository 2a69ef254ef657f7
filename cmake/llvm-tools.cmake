# The LLVM tools (clang-cl, lld-link, llvm-readobj, ...). Debian names them with
# their major version (lld-link-16) beside or instead of the plain name;
# ULMORA_LLVM_VERSION is that version: the environment's ULMORA_LLVM_VERSION where
# set (the test command picks one, scripts/packages.sh), else the installed clang's.
include_guard(GLOBAL)
if(NOT DEFINED ULMORA_LLVM_VERSION)
  find_program(ULMORA_CLANG NAMES clang)
  set(_ulmora_llvm_version "$ENV{ULMORA_LLVM_VERSION}")
  if(NOT _ulmora_llvm_version AND ULMORA_CLANG)
    execute_process(COMMAND ${ULMORA_CLANG} -dumpversion OUTPUT_VARIABLE _ulmora_llvm_version
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REGEX MATCH "^[0-9]+" _ulmora_llvm_version "${_ulmora_llvm_version}")
  endif()
  set(ULMORA_LLVM_VERSION "${_ulmora_llvm_version}" CACHE STRING
    "Major version of the LLVM tools, the suffix of their names on Debian")
endif()

# find_program for an LLVM tool: its versioned name first, then its plain one.
macro(ulmora_find_llvm var tool)
  find_program(${var} NAMES ${tool}-${ULMORA_LLVM_VERSION} ${tool} ${ARGN})
endmacro()
