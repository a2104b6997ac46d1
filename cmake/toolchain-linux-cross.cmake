# What the toolchains for other processors share: Debian's cross compiler for QUILLMAP_TRIPLE
# (g++-<triple>), its libraries under /usr/<triple>, and the test programs run by qemu-user's
# QUILLMAP_QEMU_NAME with that folder as the root of the processor's own libraries. Only the library
# and its test programs are built: the window program needs Qt, which has no cross build here.
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_C_COMPILER NAMES ${QUILLMAP_TRIPLE}-gcc ${QUILLMAP_TRIPLE}-gcc-12 REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QUILLMAP_TRIPLE}-g++ ${QUILLMAP_TRIPLE}-g++-12 REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLMAP_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(QUILLMAP_WINDOW OFF CACHE BOOL "The window program (Qt) is not cross-built" FORCE)

# A processor that this one runs itself (QUILLMAP_QEMU_NAME unset) needs no emulator.
if(QUILLMAP_QEMU_NAME)
  find_program(QUILLMAP_QEMU NAMES ${QUILLMAP_QEMU_NAME} NO_CMAKE_FIND_ROOT_PATH)
  if(QUILLMAP_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLMAP_QEMU} -L /usr/${QUILLMAP_TRIPLE})
  endif()
endif()
