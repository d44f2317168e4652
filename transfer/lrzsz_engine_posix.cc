#include "transfer/lrzsz_engine.h"

#include "transfer/file_source.h"
#include "transfer/lrzsz_process.h"
#include "transfer/preflight.h"
#include "transfer/progress_report.h"
#include "transfer/receive_dir.h"
#include "transfer/relay.h"
#include "transfer/send_dir.h"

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

}  // namespace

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

}  // namespace dsz
