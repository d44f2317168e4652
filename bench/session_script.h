// The door's working directory for the benchmarks, and a scripted whole
// session of one caller through it.

#ifndef VORNIX_BENCH_SESSION_SCRIPT_H_
#define VORNIX_BENCH_SESSION_SCRIPT_H_

#include <string>

#include "bench/process.h"

// Writes VNXCFG.DAT and a DOOR32.SYS for an ANSI caller on the telnet
// socket at descriptor 3 into `dir`.
void prepare_door_dir(const std::string& dir);

// Plays a caller through a session from the start-up screen to leaving
// the door; the door ends it.
void play_full_session(Run* door, const std::string& dir);

#endif  // VORNIX_BENCH_SESSION_SCRIPT_H_
