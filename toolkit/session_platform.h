// What the running session needs of the platform: its signals, the wait
// on several inputs at once, the wall clock for the log and the log's
// append.  The session's own logic (toolkit/session.cc) names none of the
// system's calls.

#ifndef VORNIX_TOOLKIT_SESSION_PLATFORM_H_
#define VORNIX_TOOLKIT_SESSION_PLATFORM_H_

#include <string>
#include <vector>

namespace odk {

// Sets up the session's signals: a hang-up (SIGHUP) and a shutdown
// (SIGTERM, SIGINT) are only noted, for the session to act on; a write to
// a connection that is gone fails instead of ending the program; a crash
// puts the terminals back before the program dies of it.  The noted
// signals are held back except while waiting, so a data-file write is
// never cut off in the middle and no wait can miss one: the waits of the
// session's platform files (its line's, wait_for_input) let them in.
// Before this is called those waits leave the signals as they are.
void install_session_signals();

// Whether a hang-up or a shutdown signal has come.
bool hangup_signal_noted();
bool shutdown_signal_noted();

// Waits at most `ms` for any of `fds` to have input (or to be closed or
// broken); a negative descriptor is never ready.  True when one is:
// (*ready)[i] then tells whether fds[i] is.  False when the time ran out
// or a hang-up or shutdown came.
bool wait_for_input(const std::vector<int>& fds, int ms, std::vector<bool>* ready);

// Whether the local console (standard output, once the line has opened
// it) shows ANSI colours and cursor moves.
bool local_console_shows_ansi();

// The local time now as "YYYY-MM-DD HH:MM:SS".
std::string local_time_stamp();

// Adds `line` at the end of the file at `path` in one write, whoever else
// writes the file, making the file when missing.  A log that cannot take
// the line loses it, nothing more.
void append_to_log(const char* path, const std::string& line);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_SESSION_PLATFORM_H_
