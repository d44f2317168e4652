// What the caller's bytes tell the relay beyond the data they carry: that
// the caller cancels, that its program refused the file, that an XModem
// sender has begun.
//
// The caller cancels with 5 CAN in a row, as ZModem defines it; an XModem
// or YModem upload is not watched for it, since its blocks carry the
// file's bytes as they are, CAN runs included (rx and rb stop on the
// caller's CANs between blocks).  A refusal is a ZModem receiver's ZSKIP
// header, watched in a ZModem send.

#ifndef VORNIX_TRANSFER_CALLER_WATCH_H_
#define VORNIX_TRANSFER_CALLER_WATCH_H_

#include <cstddef>
#include <string>

namespace dsz {

class CallerWatch {
 public:
  // `send`: dsz sends the file (a download); `streamed`: by ZModem.
  CallerWatch(bool send, bool streamed) : send_(send), streamed_(streamed) {}

  // Takes the caller's bytes, after the telnet coding, in pieces of any
  // size.  `awaiting_block`: an XModem receive waits for the sender's
  // first block.
  void take(const char* data, std::size_t n, bool awaiting_block);

  // Whether the caller has sent 5 CAN in a row where that is a cancel.
  bool cancelled() const { return cancelled_; }
  // Whether the caller's program refused the file with a ZSKIP.
  bool skipped() const { return skipped_; }
  // Whether an XModem block, EOT or CAN came while one was awaited.
  bool block_seen() const { return block_seen_; }

 private:
  void watch_header(char c);

  bool send_;
  bool streamed_;
  int cans_in_a_row_ = 0;
  bool cancelled_ = false;
  bool block_seen_ = false;
  std::string header_;  // the caller's bytes since its last ZPAD
  bool skipped_ = false;
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_CALLER_WATCH_H_
