# 64-bit ARM Linux (Raspberry Pi OS 64-bit, Debian arm64) with Debian's
# cross compiler (g++-aarch64-linux-gnu); the tests run under qemu-user.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VORNIX_TARGET_TRIPLET aarch64-linux-gnu)
set(VORNIX_DEBIAN_ARCH arm64)
set(VORNIX_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)
