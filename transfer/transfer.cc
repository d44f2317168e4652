#include "transfer/transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "transfer/receive_dir.h"
#include "transfer/stop_signals.h"

namespace dsz {
namespace {

std::string seconds(int n) { return std::to_string(n) + (n == 1 ? " second" : " seconds"); }

std::string abort_reason(RelayEnd end, const RelayLimits& limits) {
  switch (end) {
    case RelayEnd::kIdle:
      return "nothing came or went for " + seconds(limits.idle_seconds) + "; transfer aborted";
    case RelayEnd::kTooLong:
      return "the transfer ran longer than " + seconds(limits.total_seconds) + "; aborted";
    case RelayEnd::kLineDropped:
      return "the caller's line dropped; transfer aborted";
    case RelayEnd::kStopped:
      return "stopped by signal " + std::to_string(stop_signal()) + "; transfer aborted";
    case RelayEnd::kFinished:
      break;
  }
  return "";
}

// Runs `program` to its end through the relay.  False with *reason when
// the transfer had to be aborted or the program did not end cleanly.
bool run_program(const TransferRequest& request, const std::string& dir, Relay* relay,
                 std::string* reason, LrzszLog* log) {
  const std::vector<std::string> argv =
      lrzsz_command(request.direction, request.protocol, request.telnet, request.file);
  LrzszProcess program;
  if (!program.start(argv, request.path, dir, reason)) return false;
  const RelayEnd end = relay->run(&program, log);
  if (end != RelayEnd::kFinished) {
    program.terminate();
    *reason = abort_reason(end, relay->limits());
    return false;
  }
  *reason = describe_end(program.name(), program.wait_status(), *log);
  if (!reason->empty() && !relay->line_up()) *reason = "the caller's line dropped (" + *reason + ")";
  return reason->empty();
}

bool send_file(const TransferRequest& request, Relay* relay, std::string* reason) {
  // Opened without following a link: a link by the name (which could
  // point anywhere) is refused, not sent.
  const int fd = open(request.file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *reason = errno == ELOOP ? request.file + " is a symbolic link; it is not sent"
                             : request.file + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (!regular) {
    *reason = request.file + " is not a regular file";
    return false;
  }
  LrzszLog log;
  if (!run_program(request, ".", relay, reason, &log)) return false;
  if (log.skipped()) {
    *reason = "the caller's program refused " + request.file + " (skipped)";
    return false;
  }
  return true;
}

// A name the door may receive into: a bare name in the working directory.
bool valid_target(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool receive_file(const TransferRequest& request, Relay* relay, std::string* reason) {
  if (!valid_target(request.file)) {
    *reason = "cannot receive into \"" + request.file + "\": not a plain name in this directory";
    return false;
  }
  struct stat st;
  if (lstat(request.file.c_str(), &st) == 0) {
    *reason = request.file + " already exists; it was left as it was";
    return false;
  }
  ReceiveDir dir;
  if (!dir.create(reason)) return false;
  LrzszLog log;
  if (!run_program(request, dir.name(), relay, reason, &log)) return false;
  return dir.take_file(request.file, reason);
}

}  // namespace

bool run_transfer(const TransferRequest& request, std::string* reason) {
  Relay relay(STDIN_FILENO, STDOUT_FILENO, request.telnet, request.limits);
  const bool ok = request.direction == Direction::kSend ? send_file(request, &relay, reason)
                                                        : receive_file(request, &relay, reason);
  if (!ok) relay.send_cancel();
  relay.settle();
  return ok;
}

}  // namespace dsz
