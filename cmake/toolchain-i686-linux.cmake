# Cross-builds the library and its test programs for 32-bit x86 Linux, with Debian's
# g++-i686-linux-gnu. An x86-64 processor runs 32-bit x86 programs itself, so the tests run
# natively in 32-bit mode, with Debian's libc6-i386 and lib32stdc++6, rather than under
# qemu-i386, which takes minutes over what takes a second here (the handing of chunks between
# the library's threads):
#   cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-linux.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUILLMAP_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)
