# Cross-builds the library and its test programs for 64-bit ARM Linux, with Debian's
# g++-aarch64-linux-gnu; the tests run under qemu-user:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64-linux.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUILLMAP_TRIPLE aarch64-linux-gnu)
set(QUILLMAP_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)
