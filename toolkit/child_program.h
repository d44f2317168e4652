// Running a child program in the caller's place: the platform's half of
// od_spawn (toolkit.h), which decides what to run and on which line.

#ifndef VORNIX_TOOLKIT_CHILD_PROGRAM_H_
#define VORNIX_TOOLKIT_CHILD_PROGRAM_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace odk {

class Line;

struct ChildProgram {
  std::string path;                // the program file to run
  std::vector<std::string> words;  // its arguments, its own name first
  int in = 0;                      // becomes its standard input
  int out = 1;                     // becomes its standard output
  const char* line_word = "local";  // what VNX_LINE says the line is
  bool hosted = false;             // VNX_LINE_HOSTED: the BBS relays the line
  bool double_ff = false;          // VNX_LINE_DOUBLE_FF: 0xFF out is doubled
};

// What the wait for a child serves while the child runs.
struct ChildWatch {
  // Descriptors watched beside the child (asked before every wait), and
  // what runs for one that can be read.
  std::function<std::vector<int>()> fds;
  std::function<void(int fd)> ready;
  // Each line the child writes on its status pipe, without its end.  The
  // pipe's number is in the child's VNX_STATUS_FD; a line is at most
  // kMaxStatusLine bytes (more is cut).
  std::function<void(const std::string& line)> status;
};

constexpr std::size_t kMaxStatusLine = 256;

// The child's status pipe read as a stream: bytes in as they come, each
// whole line (cut at kMaxStatusLine) passed to watch.status.
class StatusLines {
 public:
  void feed(const char* data, std::size_t n, const ChildWatch& watch);

 private:
  std::string partial_;
};

// The directory the running program's file lies in, or "" when unknown.
std::string executable_directory();

// Runs `program` in a process group of its own, which takes over the
// terminal when `in` is the session's controlling terminal, and waits for
// it, serving `watch` meanwhile.  Its standard error stays the door's
// unless that is the line itself (then it is thrown away).  When a
// hang-up or shutdown signal comes, its whole group is asked to stop,
// then killed, and *stopped is set.  True when it exited with status 0
// and was not stopped.
bool run_child_program(const ChildProgram& program, const ChildWatch& watch, bool* stopped);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_CHILD_PROGRAM_H_
