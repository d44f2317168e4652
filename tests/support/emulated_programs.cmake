# Run with cmake -P after a cross build: makes OUT_DIR, where the programs
# built in BIN_DIR for another machine run on this one under EMULATOR (a
# list: the emulator and its options).  This machine runs no foreign
# program by itself, so each is a shell script that starts the emulator:
#   OUT_DIR/vnx, vnxcfg, dsz     the programs, as tests and scripts run them
#   OUT_DIR/vornix-setup         a copy, finding vnx and vnxcfg beside it
#   OUT_DIR/.target/vnx          the door itself, with beside it
#   OUT_DIR/.target/dsz          the dsz it starts for transfers
string(REPLACE ";" " " emulator "${EMULATOR}")

# A script at `path` running `program` under the emulator, with the name it
# was started by as the program's own.
function(write_launcher path program)
  file(WRITE "${path}.new" "#!/bin/sh\nexec ${emulator} -0 \"$0\" ${program} \"$@\"\n")
  file(RENAME "${path}.new" "${path}")
  execute_process(COMMAND chmod 755 "${path}")
endfunction()

file(MAKE_DIRECTORY "${OUT_DIR}/.target")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy
                "${BIN_DIR}/vnx" "${OUT_DIR}/.target/vnx")
write_launcher("${OUT_DIR}/vnx" "${OUT_DIR}/.target/vnx")
write_launcher("${OUT_DIR}/.target/dsz" "${BIN_DIR}/dsz")
foreach(p vnxcfg dsz)
  write_launcher("${OUT_DIR}/${p}" "${BIN_DIR}/${p}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E copy
                "${BIN_DIR}/vornix-setup" "${OUT_DIR}/vornix-setup")
