# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64).
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix thread model is the one whose C++ library has std::thread and std::mutex;
# every module links its runtime statically, so no MinGW DLL has to travel with it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ULMORA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ULMORA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ULMORA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ULMORA_MINGW}-windres)
set(CMAKE_DLLTOOL ${ULMORA_MINGW}-dlltool)
set(CMAKE_OBJDUMP ${ULMORA_MINGW}-objdump)

set(ULMORA_CROSS_ROOT /usr/${ULMORA_MINGW})
include(${CMAKE_CURRENT_LIST_DIR}/cross-root.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
