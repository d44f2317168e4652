// dsz's own transfer engine: what the XModem, YModem and ZModem code is
// given and what it promises.  The protocols work on a LinePort
// (transfer/line_port.h) and on the small file seams below, so they know
// nothing of descriptors, directories or the door.
//
// Every protocol function returns true exactly when the whole file went
// across (a send the receiver acknowledged to the end, a receive whose
// last byte the sink took), and otherwise false with a one-line *reason.
// On a failure of its own (retries used up, the sink refused, a hostile
// peer) it has sent the peer the cancel (send_cancel) before returning;
// after the peer's own cancel or the port's end it sends nothing more.

#ifndef VORNIX_TRANSFER_ENGINE_H_
#define VORNIX_TRANSFER_ENGINE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "transfer/line_port.h"

namespace dsz {

// What a sender says of its file, and what a receiver was told.
struct OfferedFile {
  std::string name;              // a bare name; "" when the protocol carries none (XModem)
  std::uint64_t size = 0;        // in bytes, when size_known
  bool size_known = false;
  std::int64_t mtime = 0;        // seconds since 1970 UTC; 0: unknown
  std::uint32_t mode = 0;        // Unix mode bits; 0: unknown
};

// The file being sent, read at any offset: ZModem goes back after an
// error, and a resumed send starts partway.
class SendSource {
 public:
  virtual ~SendSource() = default;
  // Reads at most `n` bytes at `offset` into `buf`; *got < n only at the
  // end of the file.  False with *reason when the file cannot be read.
  virtual bool read_at(std::uint64_t offset, unsigned char* buf, std::size_t n, std::size_t* got,
                       std::string* reason) = 0;
};

// Where a receiver puts the file.
class ReceiveSink {
 public:
  virtual ~ReceiveSink() = default;
  // The sender's offer.  True to take it, with *start_at the bytes
  // already held (0, or where an earlier try broke off: the receiver
  // asks to resume there where the protocol can, and must not ask past
  // the offered size); false to refuse it with *reason.
  virtual bool accept(const OfferedFile& offer, std::uint64_t* start_at, std::string* reason) = 0;
  // Appends the next `n` bytes of the file.  False with *reason when
  // they cannot be kept (a full disk).
  virtual bool write(const unsigned char* data, std::size_t n, std::string* reason) = 0;
};

// Told how far a transfer has come, after every block or subpacket; it
// decides itself how often to pass that on.
class Progress {
 public:
  virtual ~Progress() = default;
  // `done` bytes of `total` (0 when the total is unknown).
  virtual void moved(std::uint64_t done, std::uint64_t total) = 0;
};

// Sends 10 CAN then 10 BS: every receiver and sender of the three
// protocols stops on it (ZModem needs 5 CAN, XModem 2 in a row).
void send_cancel(LinePort* port);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_ENGINE_H_
