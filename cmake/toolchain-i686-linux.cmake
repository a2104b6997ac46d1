# Cross-builds the library and its test programs for 32-bit x86 Linux, with Debian's
# g++-i686-linux-gnu; the tests run under qemu-user:
#   cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-linux.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUILLMAP_TRIPLE i686-linux-gnu)
set(QUILLMAP_QEMU_NAME qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)
