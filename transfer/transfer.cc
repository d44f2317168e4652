#include "transfer/transfer.h"

#include "transfer/caller_line.h"
#include "transfer/lrzsz_engine.h"
#include "transfer/own_engine.h"
#include "transfer/preflight.h"
#include "transfer/status_pipe.h"

namespace dsz {
namespace {

// A name the door may receive into: a bare name in the working directory.
bool valid_target(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Whether a receive may store into request.file; else false with *reason.
bool target_usable(const TransferRequest& request, std::string* reason) {
  if (!valid_target(request.file)) {
    *reason = "cannot receive into \"" + request.file + "\": not a plain name in this directory";
    return false;
  }
  if (name_taken(request.file)) {
    *reason = request.file + " already exists; it was left as it was";
    return false;
  }
  return true;
}

}  // namespace

bool run_transfer(const TransferRequest& request, std::string* reason) {
  TransferRequest checked = request;
  if (checked.status_fd >= 0 && !status_pipe_usable(checked.status_fd)) checked.status_fd = -1;
  CallerLine line(kCallerIn, kCallerOut, request.line.telnet, request.line.double_ff);
  line.request_binary();
  const bool send = request.direction == Direction::kSend;
  bool ok;
  if (!send && !target_usable(request, reason)) {
    ok = false;
  } else if (request.engine == Engine::kLrzsz) {
    ok = run_lrzsz(checked, &line, reason);
  } else {
    ok = send ? own_send(checked, &line, reason) : own_receive(checked, &line, reason);
  }
  if (!ok) line.send_cancel();
  line.restore_modes();
  line.settle();
  return ok;
}

}  // namespace dsz
