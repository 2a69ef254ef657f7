# Cross build for 64-bit Windows with the MSVC toolchain's conventions: clang-cl and
# lld-link (Debian: clang-tools-N, lld-N, llvm-N for clang N) targeting x86_64-pc-windows-msvc,
# with the MinGW-w64 headers and import libraries (g++-mingw-w64-x86-64) in place of
# the Windows SDK and the Visual C++ runtime, which this machine does not have. The C
# runtime is the Universal C runtime, as Visual Studio links it: the DLLs import the
# api-ms-win-crt-* sets (MinGW-w64's libucrt.a), not msvcrt.dll.
#   cmake -S . -B build-msvc -DCMAKE_TOOLCHAIN_FILE=cmake/clang-cl-msvc-x86_64.cmake \
#     -DBUILD_TESTING=OFF
# CMake takes its MSVC rules for it (MSVC is true), as for clang-cl on Windows. The
# DLLs it makes are real MSVC-ABI modules. There is no MSVC-ABI C++ standard library
# here, so only the modules are built (C headers, no <cstring>); the tree's tests
# check them (test/msvc), and the suite's programs are MinGW-built and load them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(ULMORA_MINGW x86_64-w64-mingw32)
set(ULMORA_MINGW_ROOT /usr/${ULMORA_MINGW})
include(${CMAKE_CURRENT_LIST_DIR}/llvm-tools.cmake)
foreach(tool clang-cl lld-link llvm-lib llvm-rc llvm-mt)
  string(REPLACE "-" "_" var ${tool})
  ulmora_find_llvm(ULMORA_${var} ${tool} REQUIRED)
endforeach()
set(CMAKE_C_COMPILER ${ULMORA_clang_cl})
set(CMAKE_CXX_COMPILER ${ULMORA_clang_cl})
set(CMAKE_LINKER ${ULMORA_lld_link})
set(CMAKE_AR ${ULMORA_llvm_lib})
set(CMAKE_RC_COMPILER ${ULMORA_llvm_rc})
set(CMAKE_MT ${ULMORA_llvm_mt})
set(CMAKE_OBJDUMP ${ULMORA_MINGW}-objdump)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)

# This file's settings below live in CMake's cache entries: its part of the compile
# and link flags, the default libraries, the delay-load library. CMake fills an entry
# once and keeps it, so a tree would keep what an earlier version of this file put
# there (the C runtime before the Universal one) unless each configure mends it:
# ulmora_toolchain_part records the part it last wrote and, when this file changes,
# puts the new part in its place, the rest of the entry (the user's own flags or
# libraries) kept. An entry that no longer holds the recorded part has been rewritten
# by the user and stays as it is. A tree configured before parts were recorded has
# its entries made again from this file, as a new tree would.
function(ulmora_toolchain_part entry part)
  set(record ULMORA_TOOLCHAIN_PART_${entry})
  if(NOT DEFINED CACHE{${record}})
    if(DEFINED CACHE{CMAKE_CACHEFILE_DIR}) # a tree configured before
      unset(${entry} CACHE)
    endif()
  elseif(DEFINED CACHE{${entry}})
    set(old "$CACHE{${record}}")
    set(value "$CACHE{${entry}}")
    if(value STREQUAL old)
      set(value "${part}")
    elseif(NOT old STREQUAL "")
      string(REPLACE "${old}" "${part}" value "${value}")
    endif()
    if(NOT value STREQUAL "$CACHE{${entry}}")
      get_property(help CACHE ${entry} PROPERTY HELPSTRING)
      set(${entry} "${value}" CACHE STRING "${help}" FORCE)
    endif()
  endif()
  set(${record} "${part}" CACHE INTERNAL "The toolchain file's part of ${entry}")
endfunction()

# Compiling: the MinGW-w64 headers as the system headers. A GNU version makes
# _mingw.h take its clang paths (lowering _MSC_VER instead would make CMake take
# clang-cl for a compiler of 1997); the headers' declarations for the Universal C
# runtime (_UCRT) and its own printf family; no stack cookies, whose runtime is the
# Visual C++ one.
set(_ulmora_cflags "-imsvc ${ULMORA_MINGW_ROOT}/include -fgnuc-version=4.2.1 -D_UCRT -D__USE_MINGW_ANSI_STDIO=0 /GS-")
foreach(lang C CXX)
  ulmora_toolchain_part(CMAKE_${lang}_FLAGS "${_ulmora_cflags}")
  set(CMAKE_${lang}_FLAGS_INIT "${_ulmora_cflags}")
endforeach()

# Linking: MinGW-w64's import libraries of the Universal C runtime and kernel32 in
# place of the default libraries (entries set here, so that CMake's own defaults do
# not replace them), no manifest (llvm-mt embeds none), and the image base under the
# name that MinGW-w64's delay-load helper (in libmingwex.a) uses, as GNU ld gives it.
# With Microsoft's toolchain delayimp.lib holds that helper; here libmingwex.a does,
# so the project's delay-load library is empty. The compiler's mark of floating-point
# use (_fltused), which the Visual C++ runtime defines, is given a symbol to rest on;
# the Universal C runtime needs no such mark. The stack probe that a function with
# more than a page of locals calls, __chkstk, is the Visual C++ runtime's too:
# MinGW-w64's libgcc has it as ___chkstk_ms, with the same contract (each page below
# the stack pointer touched, no register changed). A debug build's DLL names its PDB
# file by its file name alone, not by the build machine's path, and the PDB names the
# objects from the build tree and the sources from the source root, its working
# directory "." (lld-link would otherwise make each absolute from its own).
execute_process(COMMAND ${ULMORA_MINGW}-gcc-posix -print-libgcc-file-name
  OUTPUT_VARIABLE _ulmora_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
set(_ulmora_libs "${ULMORA_MINGW_ROOT}/lib/libmingwex.a ${ULMORA_MINGW_ROOT}/lib/libucrt.a ${ULMORA_MINGW_ROOT}/lib/libkernel32.a ${_ulmora_libgcc}")
foreach(lang C CXX)
  ulmora_toolchain_part(CMAKE_${lang}_STANDARD_LIBRARIES "${_ulmora_libs}")
  set(CMAKE_${lang}_STANDARD_LIBRARIES "${_ulmora_libs}" CACHE STRING "Libraries linked by default")
endforeach()
set(_ulmora_ldflags "/nodefaultlib /manifest:no /alternatename:__image_base__=__ImageBase")
string(APPEND _ulmora_ldflags " /alternatename:_fltused=__ImageBase /alternatename:__chkstk=___chkstk_ms")
string(APPEND _ulmora_ldflags " /pdbaltpath:%_PDB% /pdbsourcepath:.")
foreach(kind SHARED EXE MODULE)
  ulmora_toolchain_part(CMAKE_${kind}_LINKER_FLAGS "${_ulmora_ldflags}")
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "${_ulmora_ldflags}")
endforeach()
ulmora_toolchain_part(ULMORA_DELAYLOAD_LIBRARY "")
set(ULMORA_DELAYLOAD_LIBRARY "" CACHE STRING "The library of the delay-load helper")
# The Visual C++ runtime's DLL start-up code is not here either: a DLL's entry point
# is its own DllMain (cmake/windows.cmake).
set(ULMORA_NO_CRT_STARTUP ON)

# No C runtime start-up code for executables: CMake's checks build static libraries.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(ULMORA_CROSS_ROOT ${ULMORA_MINGW_ROOT})
include(${CMAKE_CURRENT_LIST_DIR}/cross-root.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
