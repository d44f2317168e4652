# Read by cpack in a cross build (CPACK_PROJECT_CONFIG_FILE): the package's
# library dependencies, found by dpkg-shlibdeps in the target's sysroot.
# Debian's cross libraries are packaged under names of their own
# (libc6-arm64-cross, and libc6:arm64 in their shlibs files); on the
# target they are the plain libc6, libgcc-s1, libstdc++6.
if(CPACK_VORNIX_DYNAMIC_PROGRAMS)
  find_program(shlibdeps dpkg-shlibdeps)
  if(NOT shlibdeps)
    message(FATAL_ERROR "dpkg-shlibdeps is needed to package a cross build")
  endif()
  # dpkg-shlibdeps reads debian/control in its working directory: one of
  # its own, as several packages may be made at once.
  string(RANDOM LENGTH 12 run)
  set(work "${CPACK_VORNIX_SHLIBDEPS_DIR}/${run}")
  file(MAKE_DIRECTORY "${work}/debian")
  file(WRITE "${work}/debian/control" "")
  execute_process(
      COMMAND ${shlibdeps} -O "-l${CPACK_VORNIX_SYSROOT}/lib" ${CPACK_VORNIX_DYNAMIC_PROGRAMS}
      WORKING_DIRECTORY "${work}"
      RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_VARIABLE errors)
  file(REMOVE_RECURSE "${work}")
  if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=")
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${errors}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" found "${found}")
  string(STRIP "${found}" found)
  string(REPLACE "-${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}-cross" "" found "${found}")
  string(REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}" "" found "${found}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "lrzsz, ${found}")
endif()
