// lrzsz, the engine under dsz: which program runs with which options, how
// it is started and ended, and how its end is read.
//
// The program never sees the caller's descriptor.  Its standard input and
// output are one end of a socket pair whose other end dsz copies to and
// from the caller; its standard error is a pipe dsz reads, never the
// caller's line.  It stays in dsz's process group, so that whatever stops
// that group (the door, after a hang-up) stops it too, and on Linux it is
// killed should dsz die first.  It has only descriptors 0, 1 and 2, and a clean environment (PATH, LC_ALL=C, SHELL=/bin/sh)
// so that its messages are untranslated and it is never put into its
// restricted mode by the caller's or the BBS's environment.

#ifndef VORNIX_TRANSFER_LRZSZ_H_
#define VORNIX_TRANSFER_LRZSZ_H_

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace dsz {

enum class Direction { kSend, kReceive };
enum class Protocol { kXModem, kYModem, kZModem };

// The name received XModem data is written under inside the receive
// directory (XModem carries no name; rx needs one).
extern const char kXModemName[];

// What the caller's line asks of the programs' options.
struct LineTraits {
  bool telnet = false;  // dsz does the telnet coding, BINARY mode not sure
  bool hosted = false;  // a BBS relays the line and may change bytes on it
};

// The command line for one transfer, program name first:
//   send    X: sx -q FILE        Y: sb -q -k FILE     Z: sz -q -b [-e] FILE
//   receive X: rx -q -c NAME     Y: rb -q -E          Z: rz -q -E [-e]
// A ZModem send escapes every control character (-e) on a hosted line,
// where a BBS may rewrite LF as CR LF; a ZModem receive asks the sender
// for it on a telnet line, which may not be in BINARY mode.  A relative
// FILE is given as "./FILE", so that a name beginning with "-" is never
// read as an option.
std::vector<std::string> lrzsz_command(Direction direction, Protocol protocol,
                                       const LineTraits& line, const std::string& file);

// An XModem receive with the 8-bit checksum (rx -q NAME), for a sender
// that never answered the CRC method's 'C'.
std::vector<std::string> xmodem_checksum_command();

// The full path of `program` in the colon-separated `path`, or "" when no
// directory of it holds an executable of that name.  Empty and relative
// entries of `path` are passed over.
std::string find_program(const std::string& program, const std::string& path);

// What the program writes to standard error, kept in small pieces: its
// last meaningful lines for a one-line reason, and whether it reported a
// file as skipped (a sender still exits 0 when the receiver refused the
// file).
class LrzszLog {
 public:
  void add(const char* data, std::size_t n);

  bool skipped() const { return skipped_; }

  // The last one or two meaningful lines joined by "; ", printable ASCII
  // only; "" when there were none.
  std::string tail() const;

 private:
  void end_line();

  std::string partial_;
  std::string last_[2];
  bool skipped_ = false;
};

// One running lrzsz program.  Copying is off: it owns a process and two
// descriptors.  Destroying a running one ends it as terminate() does.
class LrzszProcess {
 public:
  LrzszProcess() = default;
  ~LrzszProcess();
  LrzszProcess(const LrzszProcess&) = delete;
  LrzszProcess& operator=(const LrzszProcess&) = delete;

  // Starts `argv` (argv[0] a program name looked up on `path`) with `dir`
  // as its working directory.  False with *error set when the program is
  // not found or cannot be started.  `direct_in` / `direct_out`, when not
  // -1, are given to the program as its standard input / output in place
  // of the socket pair: the caller's line itself, for the direction that
  // carries the file.
  bool start(const std::vector<std::string>& argv, const std::string& path,
             const std::string& dir, std::string* error, int direct_in = -1,
             int direct_out = -1);

  // dsz's end of the socket pair and the reading end of the standard-error
  // pipe; both non-blocking, -1 once closed.
  int line_fd() const { return line_; }
  int log_fd() const { return log_; }
  void close_line();
  void close_log();

  // Reaps the program when it has ended.  True once it has.
  bool poll_exit();
  bool exited() const { return exited_; }
  int wait_status() const { return status_; }

  // Ends the program: SIGTERM, a fifth of a second for it to go, then
  // SIGKILL (lrzsz's sender can hang in its SIGTERM handler).  Returns once
  // it is reaped.
  void terminate();

  const std::string& name() const { return name_; }
  pid_t pid() const { return pid_; }

 private:
  // After fork: true once the exec has happened; else reaps the child and
  // sets *error.
  bool exec_succeeded(int exec_error, const std::string& program, std::string* error);

  std::string name_;
  pid_t pid_ = -1;
  int line_ = -1;
  int log_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// A one-line account of why the program's end is not a success, from its
// wait status and its log; "" for a clean exit (status 0).
std::string describe_end(const std::string& program, int wait_status, const LrzszLog& log);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_LRZSZ_H_
