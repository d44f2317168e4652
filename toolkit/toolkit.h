// The door toolkit: everything a BBS door needs between itself and the
// caller.  It reads the BBS's drop file, owns the caller's connection (a
// telnet socket, standard input and output, a serial line, or the local
// console), turns colour codes in output text into terminal sequences,
// reads keys and lines, keeps the caller's time, shows screen files and
// file lists, pages the sysop, runs child programs and ends the session
// with an errorlevel the BBS reads.
//
// The toolkit knows nothing of any particular door.  A door fills in the
// few fields of `od_control` it cares about, calls the od_* operations,
// and leaves the rest to the toolkit.
//
// Every operation but od_spawn and od_log_write starts the toolkit first
// (od_init) if the door has not.  Any operation that waits also watches
// the line: a dropped carrier, the caller's time running out, inactivity,
// or a hang-up signal from the BBS ends the session from inside that call,
// through od_exit, with the errorlevels held in od_control.  Those calls
// then never return.
//
// Text is code page 437 throughout; translation to UTF-8 for a UTF-8
// terminal happens at the line.

#ifndef VORNIX_TOOLKIT_TOOLKIT_H_
#define VORNIX_TOOLKIT_TOOLKIT_H_

#include <cstdint>
#include <string>

// The log events, in the order of od_control.log_messages.
enum OdLogEvent {
  kLogCarrierLost = 0,    // the caller's line dropped
  kLogSysopHangup,        // the sysop ended the call
  kLogTimeExpired,        // the caller's time is used up
  kLogInactivity,         // no keys for the inactivity limit
  kLogSysopReturn,        // the sysop returned the caller to the BBS
  kLogExit,               // the door exits
  kLogShellStart,         // the sysop's shell starts
  kLogShellEnd,           // the sysop's shell ends
  kLogPage,               // the caller pages the sysop
  kLogChatStart,          // chat starts
  kLogChatEnd,            // chat ends
  kLogEnter,              // the caller enters; %s is the caller's name
  kLogMessageCount
};

// How the caller is connected.
enum OdLineKind {
  kLineNone = 0,   // not yet opened
  kLineLocal,      // the local console is the caller (-local)
  kLineStdio,      // standard input and output, bytes as they are
  kLineSocket,     // a socket (telnet or raw, see od_control.telnet)
  kLineSerial,     // a serial line
};

struct OdControl {
  // --- Set by the door before od_init -------------------------------------
  // Where the drop file is: the directory holding it, or the drop file's own
  // path.  Empty: the current directory is searched.
  char info_path[4096];

  // Twelve texts for the session log, in OdLogEvent order; null keeps the
  // toolkit's own wording.  kLogEnter's text takes the caller's name as %s.
  const char* log_messages[kLogMessageCount];
  char prog_name[40];            // the program's name, shown in the log
  // Lines the usage adds for the door's own options, each ending in a
  // newline; null adds none.
  const char* door_usage;

  // File-list display colours.  0 means the toolkit's default:
  // title 15, name 14, size 13, description 3, offline marker 12.
  uint8_t list_title_col;
  uint8_t list_name_col;
  uint8_t list_size_col;
  uint8_t list_comment_col;
  uint8_t list_offline_col;
  // Chat colours, 0 meaning the default: sysop 12, caller 15.
  uint8_t chat_sysop_col;
  uint8_t chat_user_col;

  // A brief visit rather than a session, such as a notice shown at the
  // BBS's log-on: od_init neither asks the terminal's character set nor
  // starts the sysop's console nor logs the caller's entry; the caller's
  // time and inactivity are not kept; od_exit logs nothing of its own.
  // Everything that would end a session before it starts (a bad command
  // line, no drop file, no line) is told only to the sysop, as
  // od_tell_sysop tells it, in one line and without the usage, and ends
  // with errorlevel_fatal.  Set before od_parse_cmd_line.
  uint8_t brief;

  // --- Read from the drop file by od_init ----------------------------------
  uint8_t port;                  // serial port number, 0 = COM1
  uint8_t irq;                   // 0 or above 15: 4 on COM1/COM3, else 3
  char system_name[41];          // the BBS's name
  char sysop_name[41];
  char user_name[36];            // the caller's name (35 characters at most)
  int16_t user_timelimit;        // minutes left, kept current while waiting
  uint8_t user_ansi;             // caller takes ANSI
  uint8_t user_avatar;           // caller takes AVATAR
  uint8_t user_rip;              // caller takes RIPscrip
  uint8_t page_pausing;          // pause each screenful of files and lists
  int16_t user_screen_length;    // lines on the caller's screen (24 unknown)
  int16_t node;                  // node number, 0 when the drop file has none

  // --- The toolkit's own settings (options may change them) ---------------
  OdLineKind line_kind;          // how the caller is connected, after od_init
  uint8_t telnet;                // the socket carries telnet (toolkit codes it)
  uint8_t utf8;                  // the caller's terminal is UTF-8 (see od_init)
  int inactivity_seconds;        // no keys for this long ends the call (0: never)

  // Errorlevels of the ways the toolkit ends a session by itself.
  int errorlevel_carrier;        // 1: carrier lost
  int errorlevel_hangup;         // 2: the sysop ends the call
  int errorlevel_time;           // 3: time used up
  int errorlevel_inactivity;     // 4: keyboard inactivity
  int errorlevel_sysop_return;   // 5: the sysop returns the caller
  int errorlevel_fatal;          // 0: no drop file, no line, no memory

  char log_path[4096];           // session log file; empty: no log
};

extern OdControl od_control;

// Takes the toolkit's own command-line options (-local, -socket N, -stdio,
// -serial DEV, -connect PORT, -telnet, -raw, -realname, -utf8, -cp437,
// -idle SECONDS, -log FILE) and the drop-file path: the first argument that
// is neither an option nor an option's value, taken whole.  An option that
// takes a value always takes the next word.
// Returns true when the session is to run.  Returns false when it is not:
// on -help, after the usage on standard output (*exit_status 0); on an
// unknown option or a missing or bad value, after a one-line reason and the
// usage on standard error (*exit_status errorlevel_fatal).  `exit_status`
// may be null.
bool od_parse_cmd_line(int argc, char** argv, int* exit_status = nullptr);

// Reads the drop file and opens the caller's line.  On failure prints a
// one-line reason on standard error and ends with errorlevel_fatal.  For an
// ANSI or RIP caller whose character set no option names (-utf8, -cp437),
// asks the caller's terminal whether it shows UTF-8, waiting at most a
// second for the answer, and sets `utf8` from it (CP437 without an
// answer); the answer is never read as a key.
void od_init();

// Formatted output of at most 512 bytes (longer results are cut).  A colour
// code between two back-quotes holds words, case ignored: BLACK, BLUE,
// GREEN, CYAN, RED, MAGENTA, YELLOW or BROWN, WHITE or GREY, BRIGHT,
// FLASHING.  The first colour word sets the foreground, the next the
// background, others are ignored; the attribute starts from 7.  Character
// 64 ('@') makes the next character's code the attribute.  Both act on the
// text of %s arguments too.
void od_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends text as it is: no colour codes, no formatting.
void od_disp_str(const char* text);

// Text that came from outside the door (a drop file, a caller's typing, a
// data file, a directory) as it may be shown: every control byte (0x00 to
// 0x1F and 0x7F) becomes '.', so such text can never move the cursor,
// clear the screen, set a window title or start any other terminal or
// AVATAR command.  CP437 characters from 0x80 up stay.  The door's own
// texts and colour codes do not go through it.
std::string od_harmless(const std::string& text);

// Sets the PC text attribute (bits 0-3 foreground, 4-6 background, 7
// blink).  Sends only a change, in the shortest ANSI or AVATAR form;
// nothing to a caller with neither.
void od_set_attrib(int attribute);

// Clears the screen (form feed for a plain caller).
void od_clr_scr();

// Sends one character.
void od_putch(int character);

// Moves the cursor, row and column from 1.  Needs ANSI or AVATAR.
void od_set_cursor(int row, int column);

// Draws a single-line frame in the current colour, blank inside.  Needs
// ANSI or AVATAR; does nothing beyond column 80 or row 25, before column
// or row 1, or when right is not past left or bottom not below top.
void od_draw_box(int left, int top, int right, int bottom);

// Returns the next key (a CP437 byte; Enter is '\r').  With wait true
// blocks until one comes; with wait false returns 0 when none is there.
// Cursor-key and other escape sequences are swallowed whole.
int od_get_key(bool wait);

// Waits for a key in `keys` (letters in either case; '\r' is Enter) and
// returns it as written in `keys`.  Does not echo it.
char od_get_answer(const char* keys);

// Line input: keys from `low` to `high` are echoed and kept while fewer
// than `max` are held; characters in `refused` (may be null) are not
// taken.  Backspace and DEL erase the last character.  Enter ends the
// input (empty allowed) and sends "\n\r".  REQUIRES: buffer holds max + 1.
void od_input_str(char* buffer, int max, unsigned char low, unsigned char high,
                  const char* refused = nullptr);

// Sends a screen file.  A name without a dot tries NAME.RIP (RIP caller),
// NAME.AVT (AVATAR), NAME.ANS (ANSI), NAME.ASC in turn; names match
// without regard to case.  A SAUCE record is not sent.  With page pausing
// on, each screenful stops at "Continue? [Y/n/=]".  True when a file was
// sent.
bool od_send_file(const char* name);

// Shows a FILES.BBS-style list file, read as a stream (any length, any
// line length), carriage returns dropped.  A line that is empty or begins
// with a blank is a title, shown as it is in list_title_col.  Any other
// line is a file: its first word names a file in the list's directory
// (matched without regard to case; hidden names never), shown in 12
// columns in list_name_col, then the file's size in list_size_col, or
// "[OFFLINE] " in list_offline_col when it is not there, then at most 56
// characters of the rest of the line (the description, after the blanks
// that follow the name) in list_comment_col, filled to 56 when offline.
// A tab counts as a blank, other control bytes show as '.', ^Z ends the
// list.  With page pausing on, each screenful stops at "Continue?
// [Y/n/=]", where the caller may stop the list.  True when the list file
// exists and was opened, even if it holds no lines.
bool od_list_files(const char* path);

// Looks for file `path` the way DOS found it: a bare name or one with a
// directory part, only the last part matched without regard to letter
// case (an exact match wins over others), a name beginning with a dot
// never found, and a symbolic link never found either (DOS had none: a
// link laid in the directory cannot bring in a file from outside it).
// Returns the path of the regular file found, or "" when there is none.
std::string od_find_file(const std::string& path);

// Pages the sysop: asks the caller for a reason (an empty one cancels),
// rings for half a minute, and tells the caller when the sysop does not
// come.  A sysop console answers the page from inside the ringing.
void od_page();

// Runs a program while the session waits for it.  The command line is
// split into words at blanks and no shell ever sees it, so nothing in it
// is expanded or run but the one program.  A first word without a slash
// is looked for first beside the running executable, then in the absolute
// directories of PATH (a relative PATH entry would let a file in the
// working directory, where callers' uploads land, be run).
//
// The child gets the caller's connection as its standard input and output
// (before od_init, the door's own), standard error only when it is not the
// line too (else /dev/null), one other descriptor: a pipe on which it may
// tell how far it has come, one line at a time (its number in
// VNX_STATUS_FD; the sysop's console shows the latest line), default signal
// dispositions with nothing blocked, VNX_LINE naming the line ("telnet",
// "raw" or "local"), VNX_LINE_HOSTED=1 when a BBS relays the line,
// VNX_LINE_DOUBLE_FF=1 when every 0xFF toward the caller must be doubled
// although the caller's bytes come without telnet coding, and a
// process group of its own; should the door itself be killed, the child
// gets SIGTERM (Linux).  While it runs, the session does not read the
// line; it serves the sysop's consoles (whose commands that would write
// to the line wait for the child's end) and watches its signals: a hang-up or shutdown sends the whole
// group SIGTERM and, 0.4 s later, SIGKILL, and ends the session as a lost
// carrier, never returning.  Afterwards the line is the toolkit's again, what the
// child left unread on it is dropped, and the next colour is sent in full.
//
// Does not start the toolkit.  True when the program exited with status
// 0; false when the command line is empty, no program is found, the line
// is gone, or the program failed.
bool od_spawn(const char* command_line);

// Pauses `milliseconds` (scaled by VNX_DELAY_SCALE) while still watching
// the line.  Keys typed meanwhile wait for the next read.
void od_sleep(int milliseconds);

// Waits at most `milliseconds` (scaled as od_sleep's pauses are) for a
// key, watching the line; returns it (as od_get_key does), or 0 when none
// came in time.
int od_wait_key(int milliseconds);

// Writes `text` as one line of the session log (od_control.log_path; no
// log when it is empty), stamped with the date, time, prog_name and node
// as the toolkit's own events are.  Control bytes in `text` are written as
// '?', so a line is always one event.  The log is opened for each line and
// appended to in a single write: several nodes may share it, and a log
// rotated away between two lines is simply made anew.  Does not start
// the toolkit, so a door may log before od_init.
void od_log_write(const char* text);

// Tells the sysop of a problem in one line: in the session log and on
// standard error (which BBSes put in their own log), but never on a
// standard error that is the caller's own line: the line's own terminal
// or socket once od_init has opened it, and before that a terminal that is
// standard input or output too (the pty some hosts run a door on as all
// three).  Does not start the toolkit.
void od_tell_sysop(const char* text);

// Ends the session: sends what is waiting (on standard input and output,
// waits a moment for it to leave), writes the log, hangs up when asked
// (under Synchronet also through its node directory), puts the terminal
// back as it was and exits with `errorlevel`.
[[noreturn]] void od_exit(int errorlevel, bool hang_up);

// The sysop's console, run instead of a session: it attaches from a
// terminal to a running session and gives the sysop the seat at the
// caller's side.
//
//   vnx -watch          attach to the one session running, or list them
//   vnx -watch NODE     attach to the session on node NODE
//   vnx -watch PATH     attach to the session listening on socket PATH
//
// The screen shows what the caller sees (CP437 shown right on a UTF-8
// terminal, AVATAR turned into ANSI), and the bottom line who is on, the
// time left and the keys:
//   C or A   chat with the caller (answers a page)
//   + / -    give or take 5 minutes
//   H        end the call: errorlevel 2, the line dropped (asks first)
//   R        return the caller to the BBS: errorlevel 5 (asks first)
//   Q        detach; the session goes on as before
// In chat everything typed goes to the caller; ESC ends the chat.
//
// Takes the arguments after "-watch" in argv.  Returns the exit status: 0
// after a detach or the session's end, 1 when no session could be attached
// (the reason on standard error).
int od_watch_main(int argc, char** argv);

#endif  // VORNIX_TOOLKIT_TOOLKIT_H_
