#include "transfer/transfer.h"

#include "transfer/caller_line.h"
#include "transfer/file_source.h"
#include "transfer/lrzsz_process.h"
#include "transfer/own_engine.h"
#include "transfer/preflight.h"
#include "transfer/progress_report.h"
#include "transfer/receive_dir.h"
#include "transfer/relay.h"
#include "transfer/send_dir.h"
#include "transfer/status_pipe.h"
#include "transfer/stop_signals.h"

namespace dsz {
namespace {

// The program's end: false with *reason unless it finished cleanly.
bool finish_program(LrzszProcess* program, RelayEnd end, Relay* relay, std::string* reason,
                    const LrzszLog* log) {
  if (end != RelayEnd::kFinished) {
    program->terminate();
    *reason = abort_reason(end, relay->limits());
    return false;
  }
  *reason = describe_end(program->name(), program->wait_status(), *log);
  if (!reason->empty() && !relay->line_up()) *reason = "the caller's line dropped (" + *reason + ")";
  return reason->empty();
}

// Runs `program` to its end through the relay.  False with *reason when
// the transfer had to be aborted or the program did not end cleanly.
bool run_program(const TransferRequest& request, const std::string& dir, Relay* relay,
                 std::string* reason, LrzszLog* log) {
  std::vector<std::string> argv =
      lrzsz_command(request.direction, request.protocol, request.line, request.file);
  LrzszProcess program;
  const bool receive = request.direction == Direction::kReceive;
  const int direct_in = relay->direct() && receive ? kCallerIn : -1;
  const int direct_out = relay->direct() && !receive ? kCallerOut : -1;
  if (!program.start(argv, request.path, dir, reason, direct_in, direct_out)) return false;
  RelayEnd end = relay->run(&program, log);
  if (end == RelayEnd::kNoBlock) {
    // The sender knows only the checksum method: rx starts again with it
    // (no block has arrived, so nothing is lost).
    program.terminate();
    relay->end_crc_start();
    *log = LrzszLog();
    LrzszProcess checksum;
    if (!checksum.start(xmodem_checksum_command(), request.path, dir, reason)) return false;
    end = relay->run(&checksum, log);
    return finish_program(&checksum, end, relay, reason, log);
  }
  return finish_program(&program, end, relay, reason, log);
}

bool send_file(const TransferRequest& request, Relay* relay, std::string* reason) {
  // The sender gets a name only dsz controls, for the file dsz checked.
  SendDir staged;
  if (!staged.stage(request.file, reason)) return false;
  TransferRequest sent = request;
  sent.file = staged.path();
  LrzszLog log;
  if (!run_program(sent, ".", relay, reason, &log)) return false;
  // sz -e can report "skipped" for a file that went across whole (see
  // lrzsz_command); the caller's ZSKIP is what a refusal looks like.
  const bool escaped = request.protocol == Protocol::kZModem && request.line.hosted;
  if (log.skipped() && (!escaped || relay->caller_skipped())) {
    *reason = "the caller's program refused " + request.file + " (skipped)";
    return false;
  }
  return true;
}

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

bool receive_file(const TransferRequest& request, Relay* relay, std::string* reason) {
  ReceiveDir dir;
  if (!dir.create(reason)) return false;
  LrzszLog log;
  if (!run_program(request, dir.name(), relay, reason, &log)) return false;
  return dir.take_file(request.file, reason);
}

// Whether the program may have the caller's line itself for the file's
// direction: ZModem, which streams (XModem and YModem wait for an answer
// to every block, and an XModem receive's start is watched), on a line
// without telnet coding either way that can be handed over as it is.
bool direct_line(const TransferRequest& request) {
  if (request.protocol != Protocol::kZModem || request.line.telnet || request.line.double_ff) {
    return false;
  }
  return line_can_be_handed_over(kCallerIn, kCallerOut);
}

// The transfer on lrzsz's programs, through the copy loop.
bool run_lrzsz(const TransferRequest& request, CallerLine* line, std::string* reason) {
  RelayRole role;
  role.direct = direct_line(request);
  role.send = request.direction == Direction::kSend;
  role.streamed = request.protocol == Protocol::kZModem;
  role.crc_start = !role.send && request.protocol == Protocol::kXModem;
  Relay relay(line, request.limits, role);
  // The sysop sees how far it has come, as with the own engine.
  FileSource sent;
  std::string unused;
  const bool sized = role.send && sent.open(request.file, &unused);
  ProgressReport progress(sized ? sent.offer().name : request.file, request.status_fd);
  relay.set_progress(&progress, sized ? sent.offer().size : 0);
  return role.send ? send_file(request, &relay, reason) : receive_file(request, &relay, reason);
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
