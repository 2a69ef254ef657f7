# Cross build for 64-bit Arm Linux (Debian: g++-aarch64-linux-gnu, qemu-user).
#   cmake --preset linux-aarch64
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
