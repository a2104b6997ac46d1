# Cross-builds the library and its test programs for 64-bit IBM Z, big-endian Linux, with Debian's
# g++-s390x-linux-gnu; the tests run under qemu-user:
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-s390x-linux.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QUILLMAP_TRIPLE s390x-linux-gnu)
set(QUILLMAP_QEMU_NAME qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)
