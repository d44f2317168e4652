// One transfer, start to end: the checks before it, the engine (dsz's own,
// or lrzsz and the copy loop), the result, the cancel after a failure and
// the settle afterwards.

#ifndef VORNIX_TRANSFER_TRANSFER_H_
#define VORNIX_TRANSFER_TRANSFER_H_

#include <string>

#include "transfer/lrzsz.h"
#include "transfer/watchdog.h"

namespace dsz {

// The caller's line: dsz's standard input and output.
constexpr int kCallerIn = 0;
constexpr int kCallerOut = 1;

// Which engine speaks the protocol: dsz's own code, or lrzsz's programs
// behind the copy loop.
enum class Engine { kOwn, kLrzsz };

struct TransferRequest {
  Direction direction = Direction::kSend;
  Protocol protocol = Protocol::kZModem;
  std::string file;  // send: the file to send; receive: a bare name to create
  LineTraits line;
  RelayLimits limits;
  std::string path;  // where lrzsz's programs are looked for
  Engine engine = Engine::kOwn;
  int status_fd = -1;  // the status pipe for progress lines, -1 none
};

// Runs the transfer over standard input and output, the caller's line.
// On a telnet line the caller's client is asked for BINARY mode first and
// back to its earlier modes afterwards.
// True exactly when the whole file went across: a send that the caller's
// program accepted to the end, or a receive whose one file now lies under
// `file` (never replacing a file that was there).  Otherwise false with a
// one-line *reason; the caller's program has then been sent a cancel
// (unless the line dropped), and a receive has left nothing behind.
bool run_transfer(const TransferRequest& request, std::string* reason);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_TRANSFER_H_
