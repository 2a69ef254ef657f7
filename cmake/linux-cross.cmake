# Shared part of the Linux cross builds, included by cmake/linux-<arch>.cmake after it
# has set ULMORA_CROSS_TRIPLE (the Debian multiarch triple) and CMAKE_SYSTEM_PROCESSOR.
# Debian's cross compilers (g++-<triple>) and their libraries under /usr/<triple>; the
# test programs run under qemu-user with that tree as their system root. GoogleTest
# is built for the target from its sources (Debian's googletest package).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${ULMORA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ULMORA_CROSS_TRIPLE}-g++)
# The install rules put the modules into lib/<triple>, beside other architectures.
set(CMAKE_LIBRARY_ARCHITECTURE ${ULMORA_CROSS_TRIPLE})

set(CMAKE_FIND_ROOT_PATH /usr/${ULMORA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ULMORA_QEMU qemu-${ULMORA_QEMU_ARCH})
if(ULMORA_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ULMORA_QEMU} -L /usr/${ULMORA_CROSS_TRIPLE})
endif()
