# The Windows zip: cpack -G ZIP in the build directory (the default there)
# makes vornix-VERSION-win64.zip with one folder holding the programs, the
# set-up script, the sample screens, and the guide, the manual pages and
# the README as text.
install(TARGETS ${VORNIX_PROGRAMS} RUNTIME DESTINATION .)
# The command interpreter wants CR LF line ends in a script.  The build
# directory gets the script and the screens too, laid out as in the zip,
# so the script runs from there as it does unpacked.
configure_file(setup/vornix-setup.cmd ${CMAKE_BINARY_DIR}/vornix-setup.cmd @ONLY NEWLINE_STYLE CRLF)
install(PROGRAMS ${CMAKE_BINARY_DIR}/vornix-setup.cmd DESTINATION .)
file(GLOB SCREEN_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/setup/screens/*)
install(FILES ${SCREEN_FILES} DESTINATION screens)
foreach(screen ${SCREEN_FILES})
  get_filename_component(screen_name ${screen} NAME)
  configure_file(${screen} ${CMAKE_BINARY_DIR}/screens/${screen_name} COPYONLY)
endforeach()
install(FILES docs/guide.md DESTINATION . RENAME GUIDE.TXT)
install(FILES README.md DESTINATION . RENAME README.TXT)
install(FILES packaging/copyright DESTINATION . RENAME COPYRIGHT.TXT)

# The manual pages formatted as plain text, for a system without man.
find_program(GROFF_PROGRAM groff)
if(GROFF_PROGRAM)
  set(TEXT_PAGES)
  foreach(page ${VORNIX_PROGRAMS})
    set(txt ${CMAKE_BINARY_DIR}/man/${page}.txt)
    add_custom_command(OUTPUT ${txt}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${GROFF_PROGRAM} -man -Tascii -P-c -P-b -P-u ${CMAKE_SOURCE_DIR}/docs/${page}.1 > ${txt}
        DEPENDS ${CMAKE_SOURCE_DIR}/docs/${page}.1 VERBATIM)
    list(APPEND TEXT_PAGES ${txt})
  endforeach()
  add_custom_target(text_pages ALL DEPENDS ${TEXT_PAGES})
  install(FILES ${TEXT_PAGES} DESTINATION manual)
endif()

set(CPACK_PACKAGE_NAME vornix)
set(CPACK_PACKAGE_VENDOR "Vornix")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
