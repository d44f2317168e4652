# The programs' sources, folder by folder, relative to the top of the tree,
# each main program apart.  A new file is added to its list here; the
# fuzzers' build (bench/fuzz) compiles the same lists.

# The base under all three programs.
set(VORNIX_BASE_SOURCES
    base/clock_posix.cc
    base/cp437.cc
    base/file_lock_posix.cc
    base/file_system.cc
    base/file_system_posix.cc
    base/locale_posix.cc
    base/memory_file_system.cc
    base/program_path_posix.cc
    base/replace_file_posix.cc
    base/status.cc
    base/telnet_codec.cc
    base/text.cc
    base/write_all_posix.cc
)

# The record definitions both programs share.
set(VORNIX_COMMON_SOURCES
    common/default_config.cc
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
    toolkit/console_protocol_posix.cc
    toolkit/console_socket_posix.cc
    toolkit/control.cc
    toolkit/directory_posix.cc
    toolkit/dropfile.cc
    toolkit/file_names.cc
    toolkit/harmless.cc
    toolkit/host.cc
    toolkit/host_posix.cc
    toolkit/input.cc
    toolkit/keys.cc
    toolkit/line_posix.cc
    toolkit/list_display.cc
    toolkit/mirror.cc
    toolkit/output.cc
    toolkit/page.cc
    toolkit/read_file_posix.cc
    toolkit/screen_file.cc
    toolkit/session.cc
    toolkit/session_posix.cc
    toolkit/spawn.cc
    toolkit/spawn_posix.cc
    toolkit/status_line.cc
    toolkit/sysop_console.cc
    toolkit/watch.cc
    toolkit/watch_posix.cc
)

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
    editor/config_file_posix.cc
    editor/number_text.cc
    editor/terminal_posix.cc
    editor/vnxcfg.cc
)

# The transfer program dsz (transfer/main.cc apart).
set(VORNIX_TRANSFER_SOURCES
    transfer/byte_queue.cc
    transfer/caller_line_posix.cc
    transfer/caller_port_posix.cc
    transfer/caller_watch.cc
    transfer/command_line.cc
    transfer/crc.cc
    transfer/engine.cc
    transfer/exit_reason_posix.cc
    transfer/file_sink_posix.cc
    transfer/file_source_posix.cc
    transfer/line_escapes.cc
    transfer/lrzsz.cc
    transfer/lrzsz_process_posix.cc
    transfer/own_engine.cc
    transfer/own_protocols.cc
    transfer/partial_store_posix.cc
    transfer/preflight_posix.cc
    transfer/program_io_posix.cc
    transfer/progress_report.cc
    transfer/receive_dir_posix.cc
    transfer/relay_posix.cc
    transfer/send_dir_posix.cc
    transfer/standard_fds_posix.cc
    transfer/status_pipe_posix.cc
    transfer/stop_signals_posix.cc
    transfer/transfer.cc
    transfer/watchdog.cc
    transfer/xmodem.cc
    transfer/xmodem_block.cc
    transfer/zdle.cc
    transfer/zmodem_frames.cc
    transfer/zmodem_link.cc
    transfer/zmodem_receive.cc
    transfer/zmodem_send.cc
)
