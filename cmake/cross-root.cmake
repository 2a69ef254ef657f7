# The target's tree for a cross build: libraries, headers and packages are looked
# for under ULMORA_CROSS_ROOT only, programs on the build machine. Included by the
# cross toolchain files after they set ULMORA_CROSS_ROOT.
set(CMAKE_FIND_ROOT_PATH ${ULMORA_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
