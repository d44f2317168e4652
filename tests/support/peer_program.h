// Another program as the engine's peer (lrzsz, the python XModem): it
// runs in a directory of the test's choosing with one end of a socket
// pair as its standard input and output, and the test speaks to it on
// the other end (fd_port.h).  Its standard error goes to a file, apart
// from the line.  Constructing one ignores SIGPIPE in the test: a write
// to a peer that has gone must fail, not end the test.

#ifndef VORNIX_TESTS_SUPPORT_PEER_PROGRAM_H_
#define VORNIX_TESTS_SUPPORT_PEER_PROGRAM_H_

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace support {

class PeerProgram {
 public:
  // Starts `argv` (argv[0] looked up on PATH) in `dir`, with LC_ALL=C,
  // SHELL=/bin/sh and neither LANGUAGE nor ZMODEM_RESTRICTED set.
  // Aborts the test program when no socket pair or process can be made.
  PeerProgram(const std::vector<std::string>& argv, const std::string& dir);
  // Kills the program if it still runs.
  ~PeerProgram();
  PeerProgram(const PeerProgram&) = delete;
  PeerProgram& operator=(const PeerProgram&) = delete;

  // The test's end of the line.
  int fd() const { return fd_; }
  // Closes the test's end: the program reads the end of its input.
  void close_line();
  // Waits at most `timeout_ms` for the program to end: its exit status,
  // 128 + N for signal N, or -1 when it had to be killed.
  int wait(int timeout_ms);
  // What it wrote on its standard error.
  std::string errors() const;

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  int status_ = -1;
  TempDir logs_;
};

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_PEER_PROGRAM_H_
