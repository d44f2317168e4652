# 32-bit ARM Linux with hardware floating point (Raspberry Pi OS 32-bit,
# Debian armhf) with Debian's cross compiler (g++-arm-linux-gnueabihf);
# the tests run under qemu-user.
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(VORNIX_TARGET_TRIPLET arm-linux-gnueabihf)
set(VORNIX_DEBIAN_ARCH armhf)
set(VORNIX_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)
# GCC notes that 32-bit ARM passed some arguments differently before GCC
# 7.1; everything here is built by one compiler, so it never matters.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
