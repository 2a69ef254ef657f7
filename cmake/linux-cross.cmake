# Shared part of the Linux cross builds, included by cmake/linux-<arch>.cmake after it
# has set CMAKE_SYSTEM_PROCESSOR, which names the Debian multiarch triple
# (<processor>-linux-gnu) and qemu-user's program (qemu-<processor>).
# Debian's cross compilers (g++-<triple>) and their libraries under /usr/<triple>; the
# test programs run under qemu-user with that tree as their system root. GoogleTest
# is built for the target from its sources (Debian's googletest package).
set(CMAKE_SYSTEM_NAME Linux)
set(ULMORA_CROSS_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)

set(CMAKE_C_COMPILER ${ULMORA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ULMORA_CROSS_TRIPLE}-g++)
# The install rules put the modules into lib/<triple>, beside other architectures.
set(CMAKE_LIBRARY_ARCHITECTURE ${ULMORA_CROSS_TRIPLE})

set(ULMORA_CROSS_ROOT /usr/${ULMORA_CROSS_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/cross-root.cmake)

find_program(ULMORA_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR})
if(ULMORA_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ULMORA_QEMU} -L /usr/${ULMORA_CROSS_TRIPLE})
endif()
