# What every Debian cross build for another Linux shares; the including
# toolchain file names the target's triplet, its Debian architecture and
# its qemu-user emulator.
set(CMAKE_C_COMPILER ${VORNIX_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VORNIX_TARGET_TRIPLET}-g++)
# The target's libraries and headers come from its sysroot only; programs
# run during the build (gzip, objcopy's cross twin) are the build machine's.
set(VORNIX_SYSROOT /usr/${VORNIX_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${VORNIX_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# CTest runs the target's programs through the emulator, with the sysroot's
# dynamic loader and libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORNIX_QEMU} -L ${VORNIX_SYSROOT})
