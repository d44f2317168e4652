// The blocks XModem and YModem share, and the two ends that move them:
// the sender that sends a block until it is acknowledged, and the
// receiver that asks for a block, checks it and answers.  XModem and
// YModem are each a short sequence of these steps (transfer/xmodem.cc,
// transfer/ymodem.cc).
//
// A block on the line: SOH (128 data bytes) or STX (1024), the block
// number mod 256, its ones' complement, the data, then the check: one
// byte of checksum, or CRC-16 high byte first.  The sender ends a file
// with EOT; two CANs in a row where a block start or an answer is due
// end the transfer (inside a block CANs are data).

#ifndef VORNIX_TRANSFER_XMODEM_BLOCK_H_
#define VORNIX_TRANSFER_XMODEM_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "transfer/engine.h"
#include "transfer/line_port.h"
#include "transfer/xmodem.h"

namespace dsz {
namespace xy {

constexpr unsigned char kSoh = 0x01;
constexpr unsigned char kStx = 0x02;
constexpr unsigned char kEot = 0x04;
constexpr unsigned char kAck = 0x06;
constexpr unsigned char kNak = 0x15;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kPad = 0x1A;
constexpr unsigned char kAskCrc = 'C';

constexpr std::size_t kShortBlock = 128;
constexpr std::size_t kLongBlock = 1024;
// A long-block sender sends what is left in short blocks from here down.
constexpr std::size_t kShortTail = 896;

// The line as single bytes, through a buffer over the port.
class ByteLine {
 public:
  static constexpr int kTimedOut = -1;
  static constexpr int kEnded = -2;

  explicit ByteLine(LinePort* port) : port_(port) {}

  // The next byte, waiting at most `timeout_ms`; kTimedOut or kEnded.
  int get(int timeout_ms);
  // The next `n` bytes into `out`, each within `timeout_ms` of the one
  // before: 0, kTimedOut or kEnded.
  int get_n(unsigned char* out, std::size_t n, int timeout_ms);
  // Gives back the byte just read: the next get() returns it.
  void unget(unsigned char c);
  // Drops what comes until the line has been quiet `quiet_ms`, for at
  // most `limit_ms` in all.  False when the port ended.
  bool purge(int quiet_ms, int limit_ms);
  // Drops what has already arrived, without waiting.  True when it held
  // two CANs in a row: the peer cancelled.
  bool drain_holds_cancel();

  bool put(const unsigned char* data, std::size_t n);
  bool put(unsigned char c) { return put(&c, 1); }
  // Sends the cancel (transfer/engine.h).
  void cancel() { send_cancel(port_); }
  // Why the port ended ("the line dropped" when it gives no reason).
  std::string end_reason() const;

 private:
  bool fill(int timeout_ms);  // false: *status_ says why

  LinePort* port_;
  unsigned char buf_[4096];
  std::size_t at_ = 0;
  std::size_t have_ = 0;
  int status_ = 0;
};

struct Block {
  unsigned char number = 0;
  std::size_t size = 0;  // kShortBlock or kLongBlock
  unsigned char data[kLongBlock];
};

// Writes block `number` of `size` (kShortBlock or kLongBlock) bytes with
// its check.  False when the port ended.
bool write_block(ByteLine* line, unsigned char number, const unsigned char* data, std::size_t size,
                 bool crc);

enum class Read {
  kBlock,    // *out holds a whole block that passed its checks
  kEndOfFile,  // EOT: the sender's end of file
  kCancel,   // CAN CAN
  kTimeout,  // nothing began within the time
  kGarbled,  // a block cut short or failing its checks, or bytes that begin nothing
  kEnd,      // the port ended
};

// Reads what the sender sends next, waiting `timeout_ms` for its first
// byte and `byte_timeout_ms` between the bytes of a block.  A lone CAN
// is line noise and skipped.
Read read_block(ByteLine* line, bool crc, int timeout_ms, int byte_timeout_ms, Block* out);

// The sending end: waits for the receiver's ask, sends blocks until they
// are acknowledged, ends the file.  Every false return has set *reason,
// and has sent the cancel when the failure was the sender's own.
class BlockSender {
 public:
  BlockSender(LinePort* port, const XyOptions& options) : line_(port), options_(options) {}

  // Waits for the receiver to ask for blocks: 'C' for CRC-16, NAK for
  // the checksum.  Until the first of them is acknowledged, a 'C' asks
  // for CRC-16 and for the block again.
  bool wait_start(std::string* reason);
  // Sends block `number` until it is acknowledged.
  bool send_block(unsigned char number, const unsigned char* data, std::size_t size, std::string* reason);
  // Sends `source` from its start in blocks numbered from 1, then the
  // end of file (EOT, again on a NAK; a 'C' in answer to it means the
  // receiver took it and asks for what follows, a YModem block 0).  With `exact` the file is `file.size` bytes: no more is
  // sent, and a file that ends sooner fails.  Tells `progress` (if any)
  // of each block.
  bool send_file(SendSource* source, const OfferedFile& file, bool exact, Progress* progress,
                 std::string* reason);

 private:
  enum class Answer { kAcked, kAgain, kCancelled, kEnded };
  Answer await_answer(bool to_eot);
  bool fail(std::string* reason, const std::string& why);
  bool send_until_acked(int number, const unsigned char* data, std::size_t size, std::string* reason);

  ByteLine line_;
  XyOptions options_;
  bool crc_ = false;
  bool acked_ = false;  // a block of this run has been acknowledged
};

// The receiving end.
class BlockReceiver {
 public:
  // `fall_back`: after unanswered asks for CRC-16, ask for the checksum
  // (XModem; YModem always uses CRC-16).
  BlockReceiver(LinePort* port, const XyOptions& options, bool fall_back)
      : line_(port), options_(options), fall_back_(fall_back) {}

  enum class Next { kBlock, kEndOfFile, kFailed };
  // Waits for block `want`.  `ask` is 'C' when this run's blocks must
  // be asked for (sent now, and again after each timeout or bad block),
  // or 0 when the previous block's ACK has asked for it (NAK then
  // follows a timeout or a bad block).  With `repeat_ok`, block want-1
  // may come again (our ACK was lost): it is acknowledged (the ask sent
  // again) and dropped.  Any other number has lost the order: cancel.
  // Ten errors on one block: cancel.  kFailed has set *reason.
  Next next(unsigned char want, unsigned char ask, bool repeat_ok, Block* block, std::string* reason);

  bool ack() { return line_.put(kAck); }
  // Sends the cancel and fails with `why`.
  bool fail(std::string* reason, const std::string& why);
  ByteLine* line() { return &line_; }

 private:
  ByteLine line_;
  XyOptions options_;
  bool fall_back_;
  bool crc_ = true;
};

}  // namespace xy
}  // namespace dsz

#endif  // VORNIX_TRANSFER_XMODEM_BLOCK_H_
