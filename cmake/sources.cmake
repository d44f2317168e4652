# The programs' sources, folder by folder, relative to the top of the tree,
# each main program apart.  A new file is added to its list here; the
# fuzzers' build (bench/fuzz) compiles the same lists.
#
# A file that calls the system has a twin for each system behind one
# header, NAME_posix.cc and NAME_win32.cc; it is listed once, as
# NAME_${VORNIX_PLATFORM}.cc, and the build picks the twin.  Nothing else
# in the tree knows which system it is built for.
if(WIN32)
  set(VORNIX_PLATFORM win32)
else()
  set(VORNIX_PLATFORM posix)
endif()

# The base under all three programs.
set(VORNIX_BASE_SOURCES
    base/arguments_${VORNIX_PLATFORM}.cc
    base/clock_${VORNIX_PLATFORM}.cc
    base/cp437.cc
    base/environment_${VORNIX_PLATFORM}.cc
    base/file_lock.cc
    base/file_lock_${VORNIX_PLATFORM}.cc
    base/file_system.cc
    base/file_system_${VORNIX_PLATFORM}.cc
    base/locale_${VORNIX_PLATFORM}.cc
    base/memory_file_system.cc
    base/program_path_${VORNIX_PLATFORM}.cc
    base/replace_file_${VORNIX_PLATFORM}.cc
    base/status.cc
    base/telnet_codec.cc
    base/text.cc
    base/write_all_${VORNIX_PLATFORM}.cc
)
# What the base's Windows twins share among themselves.
if(WIN32)
  list(APPEND VORNIX_BASE_SOURCES base/system_win32.cc)
endif()

# The record definitions the programs share, and the store of uploads
# that broke off, which the door and dsz both keep.
set(VORNIX_COMMON_SOURCES
    common/default_config.cc
    common/partial_uploads.cc
    common/partial_uploads_${VORNIX_PLATFORM}.cc
    common/records.cc
)

# The door toolkit.
set(VORNIX_TOOLKIT_SOURCES
    toolkit/attr.cc
    toolkit/charset_probe.cc
    toolkit/chat.cc
    toolkit/cmdline.cc
    toolkit/command_line.cc
    toolkit/console_protocol.cc
    toolkit/console_protocol_${VORNIX_PLATFORM}.cc
    toolkit/console_socket_${VORNIX_PLATFORM}.cc
    toolkit/control.cc
    toolkit/directory_${VORNIX_PLATFORM}.cc
    toolkit/dropfile.cc
    toolkit/file_names.cc
    toolkit/harmless.cc
    toolkit/host.cc
    toolkit/host_${VORNIX_PLATFORM}.cc
    toolkit/input.cc
    toolkit/keys.cc
    toolkit/line_${VORNIX_PLATFORM}.cc
    toolkit/list_display.cc
    toolkit/mirror.cc
    toolkit/output.cc
    toolkit/page.cc
    toolkit/read_file_${VORNIX_PLATFORM}.cc
    toolkit/screen_file.cc
    toolkit/session.cc
    toolkit/session_${VORNIX_PLATFORM}.cc
    toolkit/spawn.cc
    toolkit/spawn_${VORNIX_PLATFORM}.cc
    toolkit/status_line.cc
    toolkit/sysop_console.cc
    toolkit/watch.cc
    toolkit/watch_${VORNIX_PLATFORM}.cc
)
# What the toolkit's Windows twins share among themselves.
if(WIN32)
  list(APPEND VORNIX_TOOLKIT_SOURCES
      toolkit/console_keys_win32.cc
      toolkit/handles_win32.cc
      toolkit/wait_win32.cc
  )
endif()

# The door vnx, its help screens included (door/main.cc apart).
set(VORNIX_DOOR_SOURCES
    door/config.cc
    door/create.cc
    door/display.cc
    door/download.cc
    door/edit_listing.cc
    door/file_log.cc
    door/file_menu.cc
    door/file_rules.cc
    door/list_writer.cc
    door/load.cc
    door/menu.cc
    door/notice.cc
    door/owner_directory.cc
    door/report.cc
    door/request_file.cc
    door/slips.cc
    door/slips_file.cc
    door/table_file.cc
    door/transfer.cc
    door/upload.cc
    door/view.cc
    door/help/colouring.cc
    door/help/help.cc
    door/help/info.cc
    door/help/screens.cc
)

# The configuration editor vnxcfg (editor/main.cc apart).
set(VORNIX_EDITOR_SOURCES
    editor/config_file.cc
    editor/config_file_${VORNIX_PLATFORM}.cc
    editor/number_text.cc
    editor/terminal.cc
    editor/terminal_${VORNIX_PLATFORM}.cc
    editor/vnxcfg.cc
)

# The transfer program dsz (transfer/main.cc apart).
set(VORNIX_TRANSFER_SOURCES
    transfer/byte_queue.cc
    transfer/caller_line.cc
    transfer/caller_line_${VORNIX_PLATFORM}.cc
    transfer/caller_port.cc
    transfer/caller_watch.cc
    transfer/command_line.cc
    transfer/crc.cc
    transfer/engine.cc
    transfer/exit_reason.cc
    transfer/exit_reason_${VORNIX_PLATFORM}.cc
    transfer/file_sink.cc
    transfer/file_sink_${VORNIX_PLATFORM}.cc
    transfer/file_source.cc
    transfer/file_source_${VORNIX_PLATFORM}.cc
    transfer/line_escapes.cc
    transfer/lrzsz.cc
    transfer/lrzsz_engine_${VORNIX_PLATFORM}.cc
    transfer/own_engine.cc
    transfer/own_protocols.cc
    transfer/preflight_${VORNIX_PLATFORM}.cc
    transfer/progress_report.cc
    transfer/receive_dir.cc
    transfer/receive_dir_${VORNIX_PLATFORM}.cc
    transfer/standard_fds_${VORNIX_PLATFORM}.cc
    transfer/status_pipe_${VORNIX_PLATFORM}.cc
    transfer/stop_signals_${VORNIX_PLATFORM}.cc
    transfer/transfer.cc
    transfer/watchdog.cc
    transfer/xmodem.cc
    transfer/xmodem_block.cc
    transfer/ymodem.cc
    transfer/zdle.cc
    transfer/zmodem_frames.cc
    transfer/zmodem_link.cc
    transfer/zmodem_receive.cc
    transfer/zmodem_send.cc
)
# What dsz's Windows twins share among themselves.
if(WIN32)
  list(APPEND VORNIX_TRANSFER_SOURCES transfer/system_win32.cc)
endif()
# lrzsz's programs, and the copy loop between them and the caller, where
# the system has them (Windows has no lrzsz: dsz's own engine alone).
if(NOT WIN32)
  list(APPEND VORNIX_TRANSFER_SOURCES
      transfer/lrzsz_process_posix.cc
      transfer/program_io_posix.cc
      transfer/relay_posix.cc
      transfer/send_dir_posix.cc
  )
endif()
