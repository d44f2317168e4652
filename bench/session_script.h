// The door's working directory for the benchmarks, and scripted sessions
// of one caller through it.

#ifndef VORNIX_BENCH_SESSION_SCRIPT_H_
#define VORNIX_BENCH_SESSION_SCRIPT_H_

#include <string>
#include <vector>

#include "bench/process.h"

// Writes VNXCFG.DAT and a DOOR32.SYS (caller `user`, emulation 1 ANSI or
// 0 plain, on the telnet socket at descriptor 3) into `dir`.
void prepare_door_dir(const std::string& dir, const std::string& user = "Quiet Reader",
                      int emulation = 1);

// The launch for running vnx in `dir` with the drop file there.
Launch vnx_launch(const std::string& dir);

// Takes the caller from the start-up screen to the main menu's prompt,
// answering the log-in scans' key prompts.  False when the menu did not
// come.
bool to_main_menu(Run* door);

// A list file of `records` file records under the default header, for
// owner `owner`; the file of every `present_every`-th record (0: none) is
// made in `dir` too.  Written to dir/LIST1.LST.
void write_list_file(const std::string& dir, long records, int present_every,
                     const std::string& owner = "Quiet Reader");


// Plays a caller through a session from the start-up screen to leaving
// the door; the door ends it.  *peak_kib gets the door's peak resident
// memory just before the caller leaves (-1 when the session went astray).
void play_full_session(Run* door, const std::string& dir, long* peak_kib);

#endif  // VORNIX_BENCH_SESSION_SCRIPT_H_
