// What ZModem's sender and receiver share on the line: the reader, the
// output buffer written in one piece, header waits that keep time, and
// failing the engine's way.

#ifndef VORNIX_TRANSFER_ZMODEM_LINK_H_
#define VORNIX_TRANSFER_ZMODEM_LINK_H_

#include <string>

#include "transfer/zmodem.h"
#include "transfer/zmodem_frames.h"

namespace dsz {

class ZLink {
 public:
  ZLink(LinePort* port, const ZmodemOptions& options, std::string* reason)
      : port_(port), options_(options), reader_(port), reason_(reason) {}

  // Writes what out() holds, then empties it; false when the port ended.
  bool flush();
  std::string* out() { return &out_; }
  bool send_hex(const ZHeader& h);

  // Reads the next whole header, passing over damaged ones and junk,
  // until the monotonic clock reaches `give_up`; kOk, kTimeout, kCancel
  // or kEnd.
  ZRead wait_header(ZHeader* h, bool* crc32, long long give_up);
  // The give_up for a wait of `ms` from now.
  static long long after(int ms);

  // Sets the reason and returns false; with `cancel`, the peer is sent
  // the cancel first (a failure of this side).
  bool fail(const std::string& why, bool cancel);
  // The failure for a read that ended with kTimeout, kCancel or kEnd.
  bool fail_read(ZRead r, const std::string& timeout_why);

  ZReader* reader() { return &reader_; }
  const ZmodemOptions& options() const { return options_; }

 private:
  LinePort* port_;
  const ZmodemOptions& options_;
  ZReader reader_;
  std::string out_;
  std::string* reason_;
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_ZMODEM_LINK_H_
