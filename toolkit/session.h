// The running session inside the toolkit: the line, the output path, the
// key queue, the clock, time keeping, signals and the ways out.  Shared by
// the toolkit's own files; a door never includes it.

#ifndef VORNIX_TOOLKIT_SESSION_H_
#define VORNIX_TOOLKIT_SESSION_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/line.h"

namespace odk {

// The clock, a seam for tests.  Milliseconds from an arbitrary start.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual long long now_ms() = 0;
};

// Starts the toolkit if it is not running (od_init).
void ensure_started();

// Sends CP437 bytes to the caller: translated for a UTF-8 terminal, telnet
// coded on a telnet line, buffered until the next wait or flush().
void send(const char* data, std::size_t n);
inline void send(const std::string& s) { send(s.data(), s.size()); }
void flush();

// The attribute the caller's terminal shows now (kAttrUnknown after a
// screen file or a child program), and whether it takes ANSI / AVATAR.
int& current_attr();
bool uses_ansi();
bool uses_avatar();

// Waits up to `timeout_ms` (-1: for ever) for a key; 0 when none came.
// Services the line, the caller's time, inactivity and signals while it
// waits; any of them may end the session from here.
int wait_key(int timeout_ms);

// Takes whatever the line holds without waiting, and runs the checks.
void poll_line();

// Writes a line to the session log, if there is one.
void log_event(const char* text);

// Tells the sysop of a problem the session goes on with: in the session
// log and on standard error (which BBSes put in their own log), unless
// standard error is the caller's own line.
void report_to_sysop(const std::string& text);
void log_event(OdLogEvent event);

// The line, for a child program that takes it over (null before od_init).
Line* line();

// Whether the BBS relays the line (standard input and output, or a port
// of the BBS's own the door connected to): the BBS may change bytes on it,
// as ENiGMA rewrites every LF as CR LF.
bool line_hosted();
void set_line_hosted(bool hosted);

// Whether every 0xFF toward the caller is doubled on a line without the
// telnet coding otherwise: a host that undoes telnet on the caller's bytes
// but passes the door's on as they are (Mystic).
bool line_doubles_ff();

// Marks traffic on the line (a transfer counts), so inactivity restarts.
void note_activity();

// True once a hang-up or shutdown signal has come in; the session ends at
// its next check.  For a wait that does not read the line (a child
// program running).
bool stop_signal_pending();

// --- Hooks for the sysop's console --------------------------------------
// Sees every byte sent to the caller, as CP437, before translation.
using OutputTap = void (*)(const char* data, std::size_t n);
void set_output_tap(OutputTap tap);

// A descriptor watched beside the line in every wait; `ready` runs (inside
// the toolkit call that waits) when it can be read.  It may send output,
// change od_control.user_timelimit, push keys or end the session.
using ReadyHandler = void (*)();
void add_wait_source(int fd, ReadyHandler ready);
void remove_wait_source(int fd);

// The wait sources' descriptors, and running the handler of one that can
// be read: for a wait that is not the session's own (a child program
// running in the caller's place).
std::vector<int> wait_source_fds();
void serve_wait_source(int fd);

// What a child program running in the caller's place says of itself: its
// latest status line (`text`, "" before the first), while `running`.  The
// hook (the sysop's console) is told of every line and of the child's
// end; null, the default: nobody listens.
using ChildStatusHook = void (*)(bool running, const std::string& text);
void set_child_status_hook(ChildStatusHook hook);
void tell_child_status(bool running, const std::string& text);

// Puts a key in front of the caller's own, as if typed.
void push_key(int key);

// Polled about twice a second while a page rings.  Returns true when the
// sysop has taken the page (and has had the chat with the caller it
// started); the page then ends without the not-available notice.  Null,
// the default: nobody is at the machine.
using PageAnswerer = bool (*)();
void set_page_answerer(PageAnswerer answerer);

// --- Page pausing (screen files, file lists) ------------------------------
// Shows "Continue? [Y/n/=]" and waits for the answer.  False when the
// caller stops; sets *nonstop when the caller wants no more pauses.
bool ask_continue(bool* nonstop);

// --- For tests: run the toolkit on a fake line and clock. --------------
// The session then starts without a drop file; the caller's settings are
// those already in od_control.
void start_for_testing(std::unique_ptr<Line> line, Clock* clock);
// Ends a test session without exiting the process (od_exit then throws
// nothing: it calls this hook instead, if set).
using ExitHook = void (*)(int errorlevel, bool hang_up);
void set_exit_hook(ExitHook hook);
void reset_for_testing();
// Scales the fixed pauses as VNX_DELAY_SCALE would (which is read once per
// process); reset_for_testing goes back to the variable.
void set_delay_scale_for_testing(double scale);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_SESSION_H_
