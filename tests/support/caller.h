// Runs a built program the way a BBS runs a door.
//
// A `Caller` starts the program in a working directory with the caller's
// connection as one end of a socket pair (handed over as descriptor 3, as
// a telnet BBS does, or as standard input and output) or as a pty, and
// plays the caller's terminal on the other end: bytes in, bytes out, the
// exit status at the end.  Like a real terminal it answers at once when
// the door asks where its cursor is, unless the test wants one that never
// answers.

#ifndef VORNIX_TESTS_SUPPORT_CALLER_H_
#define VORNIX_TESTS_SUPPORT_CALLER_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/terminal_cursor.h"

namespace support {

// Path of a built program ("vnx", "vnxcfg", "dsz").  Built for another
// machine, it is a launcher that runs the program under the emulator.
std::string program(const std::string& name);

// The words that run the program file `path` built here (an installed
// copy, say): the file itself, or the emulator's words and the file when
// the build is for another machine.
std::vector<std::string> run_words(const std::string& path);

// Copies the built program `name` into the directory `dir`, where it finds
// the programs it starts beside it (a stand-in dsz, say, written there
// before or after).  The copy is run as `dir`/`name`, which it returns.
std::string copy_program(const std::string& name, const std::string& dir);

enum class Link {
  kSocket,  // a socket pair; the child's end is descriptor 3
  kStdio,   // a socket pair as the child's standard input and output
  kPty,     // a pty as the child's standard input and output (and error)
  // The door connects to a local port the test listens on (Options::
  // listener; the door is told its number, -connect PORT): the caller's
  // end is the first connection made to it.  Standard input and output
  // are /dev/null.
  kConnect,
};

// The caller's terminal, as far as the door can ask it anything: whether
// and how it answers the question where its cursor is (ESC [ 6 n).
enum class Terminal {
  kCp437,   // a BBS terminal: each byte one glyph; answers at once
  kUtf8,    // shows UTF-8, a character one column; answers at once
  kSilent,  // never answers
};

struct Options {
  Link link = Link::kSocket;
  std::vector<std::string> env;  // extra "NAME=value" entries
  bool delay_scale_zero = true;  // VNX_DELAY_SCALE=0 unless false
  bool stderr_to_link = false;   // kStdio/kSocket: child's stderr joins its stdout
  // kSocket: the test keeps a copy of the door's end open, as a BBS does,
  // so the caller sees end of file only when the door shuts the line down.
  bool bbs_holds_socket = true;
  // Answers go only in reply to a question seen in what the door sent,
  // when the caller reads it (expect, drain, wait_exit).
  Terminal terminal = Terminal::kCp437;
  int listener = -1;               // kConnect: the listening socket
  int connect_timeout_ms = 60000;  // kConnect: how long the door may take
};

class Caller {
 public:
  // Starts `prog` with `args` in directory `dir`.
  Caller(const std::string& prog, const std::vector<std::string>& args,
         const std::string& dir, const Options& options = Options());
  ~Caller();
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  // Sends bytes as the caller's terminal.
  void send(const std::string& bytes);

  // Waits until `text` has arrived after the mark; moves the mark past it.
  // False on timeout or when the line closes first.
  bool expect(const std::string& text, int timeout_ms = 10000);

  // Reads whatever arrives within `ms` milliseconds; returns it.
  std::string drain(int ms);

  // Everything received so far, and what came after the mark.
  const std::string& output() const { return out_; }
  std::string since_mark() const { return out_.substr(mark_); }
  void set_mark() { mark_ = out_.size(); }

  // Drops the line: closes the caller's end.
  void hang_up();

  // Waits for the program to end; its exit status, 128 + n for signal n,
  // or -1 on timeout (the program is then killed).  Reads the line while
  // waiting, so output is never lost.
  int wait_exit(int timeout_ms = 20000);

  // Whether the line reached end of file: the door dropped it (or, where
  // nobody else holds the door's end, closed it).
  bool line_closed() const { return closed_; }

  // The program's standard error (kSocket and kStdio only).
  std::string stderr_text();

  pid_t pid() const { return pid_; }
  int fd() const { return fd_; }

 private:
  bool pump(int timeout_ms);
  bool answers_ = false;   // the terminal answers where its cursor is
  TerminalCursor cursor_;  // and this is where it is

  pid_t pid_ = -1;
  int fd_ = -1;      // the caller's end
  int err_fd_ = -1;  // the program's standard error
  int bbs_fd_ = -1;  // the BBS's copy of the door's end of the socket
  std::string out_;
  std::string err_;
  std::size_t mark_ = 0;
  bool closed_ = false;
  int status_ = -2;
};

// What run_piped returns when `prepare` refused to start the program.
constexpr int kNotStarted = 200;

// Runs `prog` to its end with `input` on standard input (a pipe) and
// returns its exit status; *out gets its standard output and error.
// `prepare`, when given, runs in the child before the program starts (to
// become another user, say); when it returns false the program does not
// run and the status is kNotStarted.
int run_piped(const std::string& prog, const std::vector<std::string>& args,
              const std::string& dir, const std::string& input, std::string* out,
              const std::vector<std::string>& env = {},
              const std::function<bool()>& prepare = nullptr);

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_CALLER_H_
