// dsz: Vornix's file-transfer program.
//
//   dsz port N sX FILE   sends FILE to the caller
//   dsz port N rX FILE   receives a file from the caller into FILE
//
// X is x, y or z (XModem, YModem, ZModem) in either case.  The caller's
// connection is standard input and output; N is accepted for the door's
// command line and otherwise unused.  VNX_LINE (telnet, raw or local) says
// whether the connection needs the telnet coding; VNX_LINE_HOSTED=1 that a
// BBS relays it and may change bytes on it.  VNX_DSZ_IDLE and
// VNX_DSZ_LIMIT set the idle and overall limits in seconds (default 60 and
// 14400).  The protocols are dsz's own code; VNX_DSZ_ENGINE=lrzsz runs
// them with lrzsz's programs instead.  Exit status 0 exactly when the whole file went across, 1 when
// it did not, 2 for a bad command line; a one-line reason on standard
// error otherwise, and also into the file VNX_DSZ_REASON names, when that
// file exists.

#include <cstdlib>
#include <string>

#include "base/arguments.h"
#include "transfer/command_line.h"
#include "transfer/exit_reason.h"
#include "transfer/standard_fds.h"
#include "transfer/stop_signals.h"
#include "transfer/transfer.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void say(const std::string& text) { dsz::tell_reason(text, std::getenv("VNX_DSZ_REASON")); }

}  // namespace

int main(int argc, char** argv) {
  take_utf8_arguments(&argc, &argv);
  dsz::ensure_standard_fds();
  dsz::TransferRequest request;
  std::string problem;
  if (!dsz::read_command_line(argv + 1, argc - 1, std::getenv, &request, &problem)) {
    say(problem + " (" + dsz::kUsage + ")");
    return kExitUsage;
  }
  if (!dsz::install_stop_signals()) {
    say("cannot set up signal handling");
    return kExitFailed;
  }
  std::string reason;
  if (!dsz::run_transfer(request, &reason)) {
    say(reason);
    return kExitFailed;
  }
  return 0;
}
