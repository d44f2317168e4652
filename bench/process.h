// A program run as a BBS runs a door, for measuring: the caller's line is
// one end of a socket pair (descriptor 3, or standard input and output),
// the time of the exec is taken in the child just before it, and the end
// is reaped with wait4 so that its resource use is known.  The caller's
// side plays a CP437 BBS terminal: it answers a cursor-position request
// (ESC [ 6 n) at once, as such a terminal does.

#ifndef VORNIX_BENCH_PROCESS_H_
#define VORNIX_BENCH_PROCESS_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/ansi.h"
#include "tests/support/terminal_cursor.h"

struct Launch {
  std::string program;
  std::vector<std::string> args;
  std::string dir;                // working directory
  std::vector<std::string> env;   // extra NAME=value, beside VNX_DELAY_SCALE=0
  bool line_on_fd3 = true;        // else standard input and output
};

// Monotonic nanoseconds.
long long now_ns();

// The peak resident memory of process `pid` so far, in KiB (VmHWM): its
// own, since its exec.  -1 when it cannot be read.
long peak_rss_kib_of(pid_t pid);

class Run {
 public:
  explicit Run(const Launch& launch);
  ~Run();  // kills and reaps a program still running
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Nanoseconds from the exec to the first byte on the line; -1 when none
  // came within `timeout_ms`.
  long long first_byte_ns(int timeout_ms = 10000);

  // Nanoseconds from the exec to the end of file on the line: the
  // program closed it, at the latest by exiting.  -1 when it did not come
  // within `timeout_ms`.
  long long line_end_ns(int timeout_ms = 10000);

  void send(const std::string& bytes);

  // Reads until `text` shows after the mark, and moves the mark past it.
  // The text is looked for in what the caller's screen shows: escape
  // sequences (colours, cursor moves) taken out.  False on timeout or end
  // of file.
  bool expect(const std::string& text, int timeout_ms = 10000);

  // Reads until one of `texts` has arrived after the mark; its index, the
  // mark moved past it, or -1 on timeout or end of file.
  int expect_any(const std::vector<std::string>& texts, int timeout_ms = 10000);

  // Reads until `label` shows and then the rest of its line; *value gets
  // the text between (the mark moves past it).  False on timeout.
  bool read_field(const std::string& label, std::string* value, int timeout_ms = 10000);

  // Bytes received so far.
  std::size_t received() const { return received_; }

  // Reads whatever arrives within `ms` milliseconds.
  void drain(int ms);

  // Closes the caller's end (the caller hangs up).
  void hang_up();

  // Waits for the end, reading the line meanwhile; the exit status (128 + n
  // for signal n, -1 on timeout, when the program is killed) and its
  // resource use.
  int finish(struct rusage* usage, int timeout_ms = 20000);

  // The program's peak resident memory so far, in KiB (VmHWM): its own,
  // since its exec.  (wait4's ru_maxrss would also count the pages of
  // this process that the child had between fork and exec.)  -1 when it
  // cannot be read.
  long peak_rss_kib() const { return peak_rss_kib_of(pid_); }

  const std::string& output() const { return out_; }
  // Forgets the output received so far (for long runs); what is shown
  // after the mark is still looked in.
  void forget_output();
  pid_t pid() const { return pid_; }

 private:
  bool pump(int timeout_ms);  // false at end of file or timeout

  pid_t pid_ = -1;
  int fd_ = -1;
  long long* exec_ns_ = nullptr;  // shared with the child
  long long first_ns_ = -1;
  std::string out_;       // every byte received (since forget_output)
  std::size_t received_ = 0;
  std::string shown_;     // the same without escape sequences
  support::AnsiStripper stripper_;  // makes shown_ of what arrives
  support::TerminalCursor cursor_;  // the terminal's, to answer where it is
  std::size_t mark_ = 0;  // in shown_
  bool eof_ = false;
};

#endif  // VORNIX_BENCH_PROCESS_H_
