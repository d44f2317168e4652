# 64-bit Windows with Debian's mingw-w64 cross compiler, the POSIX thread
# model (g++-mingw-w64-x86-64-posix: the win32 model has no std::thread);
# every program is linked statically, so it needs nothing beyond Windows
# itself.  The tests run under wine, in a wine prefix of the build's own.
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-win64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VORNIX_TARGET_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORNIX_TARGET_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORNIX_TARGET_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VORNIX_TARGET_TRIPLET}-windres)
set(VORNIX_SYSROOT /usr/${VORNIX_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${VORNIX_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# CTest runs the programs under wine: quiet, without the prompts to install
# its .NET and HTML runtimes, in a prefix made by the first run (some
# seconds) inside the build directory.
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine)
