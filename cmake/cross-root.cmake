# The target's tree for a cross build: libraries, headers and packages are looked
# for under ULMORA_CROSS_ROOT only, programs on the build machine. Included by the
# cross toolchain files after they set ULMORA_CROSS_ROOT.
#
# The prefixes of CMAKE_PREFIX_PATH, given on the command line (-D) or in the
# environment, are roots as well, so that a consumer finds a package installed
# there as in a native build; nothing else of the build machine is searched.
file(TO_CMAKE_PATH "$ENV{CMAKE_PREFIX_PATH}" _ulmora_env_prefixes)
set(CMAKE_FIND_ROOT_PATH ${ULMORA_CROSS_ROOT} ${CMAKE_PREFIX_PATH} ${_ulmora_env_prefixes})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
