# Cross build for 64-bit big-endian IBM Z Linux (Debian: g++-s390x-linux-gnu, qemu-user).
#   cmake --preset linux-s390x
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
