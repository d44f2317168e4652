// One running lrzsz program: how it is started and ended, and how its end
// is read (the program, its descriptors and its environment are as
// transfer/lrzsz.h says).

#ifndef VORNIX_TRANSFER_LRZSZ_PROCESS_H_
#define VORNIX_TRANSFER_LRZSZ_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

#include "transfer/lrzsz.h"

namespace dsz {

// One running lrzsz program.  Copying is off: it owns a process and two
// descriptors.  Destroying a running one ends it as terminate() does.
class LrzszProcess {
 public:
  LrzszProcess() = default;
  ~LrzszProcess();
  LrzszProcess(const LrzszProcess&) = delete;
  LrzszProcess& operator=(const LrzszProcess&) = delete;

  // Starts `argv` (argv[0] a program name looked up on `path` as
  // find_on_path does) with `dir` as its working directory.  False with
  // *error set when the program is not found or cannot be started.
  // `direct_in` / `direct_out`, when not -1, are given to the program as
  // its standard input / output in place of the socket pair: the caller's
  // line itself, for the direction that carries the file.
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

#endif  // VORNIX_TRANSFER_LRZSZ_PROCESS_H_
