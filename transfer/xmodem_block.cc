/*
 * Moves numbered blocks across a line, from either end. ByteLine turns port reads into single
 * bytes; write_block() frames data for it, and read_block() takes a frame apart or names what came
 * instead. BlockSender must run wait_start() first, since the receiver's ask picks the check;
 * send_until_acked() then repeats a block or the EOT until await_answer() reports an ACK or the
 * tries run out. BlockReceiver::next() returns a good block unacknowledged, so its caller can
 * store the data before the sender moves on. Each end keeps one ByteLine, so bytes read ahead or
 * put back carry over between steps.
 */
#include "transfer/xmodem_block.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "base/clock.h"
#include "transfer/crc.h"

namespace dsz {
namespace xy {

// ByteLine

bool ByteLine::fill(int timeout_ms) {
  // Buffered bytes are served without touching the port, so the timeout counts only once the
  // buffer is used up.
  if (at_ < have_) return true;
  std::size_t got = 0;
  switch (port_->read(buf_, sizeof buf_, timeout_ms, &got)) {
    case PortRead::kData:
      at_ = 0;
      have_ = got;
      return true;
    case PortRead::kTimeout:
      status_ = kTimedOut;
      return false;
    case PortRead::kEnd:
      break;
  }
  status_ = kEnded;
  return false;
}

// The status codes are negative, so they cannot be mistaken for a byte, which comes back as 0 to
// 255.
int ByteLine::get(int timeout_ms) {
  if (!fill(timeout_ms)) return status_;
  return buf_[at_++];
}

int ByteLine::get_n(unsigned char* out, std::size_t n, int timeout_ms) {
  while (n > 0) {
    if (!fill(timeout_ms)) return status_;
    // Takes what the buffer holds and refills for the rest, so a block split over several port
    // reads is pieced together. Each refill gets the full timeout again.
    const std::size_t k = std::min(n, have_ - at_);
    std::memcpy(out, buf_ + at_, k);
    at_ += k;
    out += k;
    n -= k;
  }
  return 0;
}

void ByteLine::unget(unsigned char c) {
  // Room to step back exists only after a byte was taken from the current buffer: a refill sets
  // at_ to 0. Call it straight after a get() that returned a byte.
  assert(at_ > 0);
  buf_[--at_] = c;
}

bool ByteLine::purge(int quiet_ms, int limit_ms) {
  const long long start = monotonic_ms();
  for (;;) {
    at_ = have_;
    const long long left = limit_ms - (monotonic_ms() - start);
    if (left <= 0) return true;
    // Waits for the shorter of the quiet time and what is left of the limit, so steady noise
    // cannot stretch the purge. A timeout here is the quiet being looked for, hence true.
    if (!fill(static_cast<int>(std::min<long long>(quiet_ms, left)))) return status_ != kEnded;
  }
}

bool ByteLine::drain_holds_cancel() {
  // Bounded: a peer that never stops sending cannot hold the sender here.
  bool after_can = false;
  // At most 16 reads of up to 4096 bytes, 64 KiB in all. after_can outlives each read, so two CANs
  // split across reads still count as a pair.
  for (int pieces = 0; pieces < 16 && fill(0); ++pieces) {
    for (; at_ < have_; ++at_) {
      if (buf_[at_] == kCan && after_can) return true;
      after_can = buf_[at_] == kCan;
    }
  }
  return false;
}

bool ByteLine::put(const unsigned char* data, std::size_t n) { return port_->write(data, n); }

std::string ByteLine::end_reason() const {
  std::string why = port_->end_reason();
  return why.empty() ? "the line dropped" : why;
}

// Blocks

namespace {

std::size_t check_size(bool crc) { return crc ? 2 : 1; }

// Both ends use this, the sender to fill the check and read_block() to work out the expected one,
// so the byte order cannot differ between them. In checksum mode out[1] is left unset.
void put_check(const unsigned char* data, std::size_t size, bool crc, unsigned char* out) {
  if (crc) {
    const std::uint16_t sum = crc16(data, size);
    out[0] = static_cast<unsigned char>(sum >> 8);
    out[1] = static_cast<unsigned char>(sum & 0xFF);
  } else {
    out[0] = checksum8(data, size);
  }
}

}  // namespace

bool write_block(ByteLine* line, unsigned char number, const unsigned char* data, std::size_t size,
                 bool crc) {
  assert(size == kShortBlock || size == kLongBlock);
  // Room for the largest frame: 3 + 1024 + 2 = 1029 bytes.
  unsigned char frame[3 + kLongBlock + 2];
  frame[0] = size == kLongBlock ? kStx : kSoh;
  frame[1] = number;
  frame[2] = static_cast<unsigned char>(0xFF - number);
  std::memcpy(frame + 3, data, size);
  put_check(data, size, crc, frame + 3 + size);
  return line->put(frame, 3 + size + check_size(crc));
}

Read read_block(ByteLine* line, bool crc, int timeout_ms, int byte_timeout_ms, Block* out) {
  int c;
  for (;;) {
    c = line->get(timeout_ms);
    if (c == ByteLine::kTimedOut) return Read::kTimeout;
    if (c == ByteLine::kEnded) return Read::kEnd;
    if (c == kSoh || c == kStx) break;
    if (c == kEot) return Read::kEndOfFile;
    if (c != kCan) return Read::kGarbled;
    const int next = line->get(byte_timeout_ms);
    if (next == kCan) return Read::kCancel;
    if (next == ByteLine::kEnded) return Read::kEnd;
    if (next == ByteLine::kTimedOut) return Read::kTimeout;
    // After CAN SOH, for example, the SOH goes back and the next pass takes it as the start of a
    // block.
    line->unget(static_cast<unsigned char>(next));  // a lone CAN: noise
  }
  out->size = c == kStx ? kLongBlock : kShortBlock;
  unsigned char numbers[2];
  unsigned char check[2];
  int got = line->get_n(numbers, 2, byte_timeout_ms);
  // Each part is read only if the one before came whole. A timeout past the first byte ends as
  // kGarbled, not kTimeout, which makes the receiver purge the line before it asks again.
  if (got == 0) got = line->get_n(out->data, out->size, byte_timeout_ms);
  if (got == 0) got = line->get_n(check, check_size(crc), byte_timeout_ms);
  if (got == ByteLine::kEnded) return Read::kEnd;
  if (got != 0) return Read::kGarbled;
  // A number and its complement differ in every bit: 0x05 ^ 0xFA = 0xFF.
  if ((numbers[0] ^ numbers[1]) != 0xFF) return Read::kGarbled;
  unsigned char expected[2];
  put_check(out->data, out->size, crc, expected);
  if (std::memcmp(check, expected, check_size(crc)) != 0) return Read::kGarbled;
  // Set only once the checks have passed. The size and data were overwritten earlier, so *out
  // means something only with kBlock.
  out->number = numbers[0];
  return Read::kBlock;
}

// BlockSender

bool BlockSender::fail(std::string* reason, const std::string& why) {
  // For failures found at this end. When the port ended or the receiver cancelled, the callers set
  // *reason themselves and send no cancel.
  line_.cancel();
  *reason = why;
  return false;
}

bool BlockSender::wait_start(std::string* reason) {
  // One deadline for the whole wait: stray bytes do not extend it.
  const long long deadline = monotonic_ms() + options_.start_timeout_ms;
  bool after_can = false;
  for (;;) {
    const long long left = deadline - monotonic_ms();
    if (left <= 0) return fail(reason, "the receiver never asked for the file");
    const int c = line_.get(static_cast<int>(left));
    if (c == ByteLine::kTimedOut) continue;
    if (c == ByteLine::kEnded) {
      *reason = line_.end_reason();
      return false;
    }
    if (c == kCan && after_can) {
      *reason = "the receiver cancelled";
      return false;
    }
    after_can = c == kCan;
    if (c == kAskCrc || c == kNak) {
      crc_ = c == kAskCrc;
      break;
    }
  }
  // Reopens the choice of check: until the next ACK, await_answer() lets a 'C' switch to CRC-16.
  acked_ = false;
  // Asks repeated while we were slow would each count as a NAK.
  if (line_.drain_holds_cancel()) {
    *reason = "the receiver cancelled";
    return false;
  }
  return true;
}

// The answer to a block, or with `to_eot` to the end of file.
BlockSender::Answer BlockSender::await_answer(bool to_eot) {
  const long long deadline = monotonic_ms() + options_.answer_timeout_ms;
  bool after_can = false;
  for (;;) {
    const long long left = deadline - monotonic_ms();
    // Silence counts as a NAK: the block or EOT goes out again.
    if (left <= 0) return Answer::kAgain;
    const int c = line_.get(static_cast<int>(left));
    if (c == ByteLine::kTimedOut) continue;
    if (c == ByteLine::kEnded) return Answer::kEnded;
    if (c == kCan && after_can) return Answer::kCancelled;
    after_can = c == kCan;
    if (c == kAck) return Answer::kAcked;
    if (c == kNak) return Answer::kAgain;
    if (c == kAskCrc && to_eot) {
      // The receiver took the EOT and asks for what comes next (a YModem
      // block 0): its ACK was lost.  The ask is left for wait_start().
      line_.unget(kAskCrc);
      return Answer::kAcked;
    }
    // Once a block has been acknowledged the check is settled, and a 'C' in answer to a block is
    // passed over as noise.
    if (c == kAskCrc && !acked_) {
      crc_ = true;
      return Answer::kAgain;
    }
    // Anything else is noise: keep waiting for the answer.
  }
}

// Sends block `number` of `data` (or, with `data` null, the end of file)
// until it is acknowledged.
bool BlockSender::send_until_acked(int number, const unsigned char* data, std::size_t size,
                                   std::string* reason) {
  // A NAK and a timeout each use up one try; the other answers end the loop at once.
  for (int tries = 0; tries < options_.retries; ++tries) {
    // Before a block is sent again, and before each EOT, drop stale
    // answers: a NAK left over would have it sent once more.
    if ((tries > 0 || data == nullptr) && line_.drain_holds_cancel()) {
      *reason = "the receiver cancelled";
      return false;
    }
    const bool sent = data != nullptr
                          ? write_block(&line_, static_cast<unsigned char>(number), data, size, crc_)
                          : line_.put(kEot);
    const Answer answer = sent ? await_answer(data == nullptr) : Answer::kEnded;
    switch (answer) {
      case Answer::kAcked:
        acked_ = true;
        return true;
      case Answer::kAgain:
        continue;
      case Answer::kCancelled:
        *reason = "the receiver cancelled";
        return false;
      case Answer::kEnded:
        *reason = line_.end_reason();
        return false;
    }
  }
  const std::string what = data != nullptr ? "block " + std::to_string(number) : "the end of the file";
  return fail(reason, what + " was not acknowledged after " + std::to_string(options_.retries) + " tries");
}

bool BlockSender::send_block(unsigned char number, const unsigned char* data, std::size_t size,
                             std::string* reason) {
  return send_until_acked(number, data, size, reason);
}

bool BlockSender::send_file(SendSource* source, const OfferedFile& file, bool exact, Progress* progress,
                            std::string* reason) {
  unsigned char buf[kLongBlock];
  std::uint64_t offset = 0;
  unsigned char number = 1;
  const std::uint64_t total = file.size_known ? file.size : 0;
  for (;;) {
    std::size_t want = options_.long_blocks ? kLongBlock : kShortBlock;
    // At the end of the file this makes want 0, so nothing is read, got stays 0 and the loop ends.
    if (exact) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, file.size - offset));
    std::size_t got = 0;
    std::string why;
    if (want > 0 && !source->read_at(offset, buf, want, &got, &why)) return fail(reason, why);
    if (got == 0) break;
    // With long blocks on, 1000 bytes left go as one 1K block with 24 bytes of padding. With 300
    // left, three short blocks go: 128, 128, then 44 with 84 of padding. Only n bytes are counted
    // each time, so the rest is read again from the new offset.
    const std::size_t size = options_.long_blocks && got > kShortTail ? kLongBlock : kShortBlock;
    const std::size_t n = std::min(got, size);
    std::memset(buf + n, kPad, size - n);
    if (!send_until_acked(number, buf, size, reason)) return false;
    offset += n;
    // Wraps from 255 to 0, as the number on the line does.
    ++number;
    if (progress != nullptr) progress->moved(offset, total);
  }
  if (exact && offset < file.size)
    return fail(reason, "the file ended at " + std::to_string(offset) + " of its " +
                            std::to_string(file.size) + " bytes");
  return send_until_acked(0, nullptr, 0, reason);
}

// BlockReceiver

bool BlockReceiver::fail(std::string* reason, const std::string& why) {
  line_.cancel();
  *reason = why;
  return false;
}

BlockReceiver::Next BlockReceiver::next(unsigned char want, unsigned char ask, bool repeat_ok, Block* block,
                                        std::string* reason) {
  int errors = 0;
  int unanswered = 0;
  if (ask != 0 && !line_.put(ask)) {
    *reason = line_.end_reason();
    return Next::kFailed;
  }
  for (;;) {
    const int timeout = ask == kAskCrc ? options_.ask_ms : options_.block_timeout_ms;
    Read read = read_block(&line_, crc_, timeout, options_.byte_timeout_ms, block);
    if (read == Read::kEndOfFile) {
      // An EOT followed by more bytes was a damaged block's first byte.
      const int c = line_.get(options_.eot_quiet_ms);
      if (c == ByteLine::kTimedOut) return Next::kEndOfFile;
      if (c == ByteLine::kEnded) read = Read::kEnd;
      else {
        line_.unget(static_cast<unsigned char>(c));
        read = Read::kGarbled;
      }
    }
    switch (read) {
      case Read::kBlock:
        if (block->number == want) return Next::kBlock;
        // The cast keeps the wrap: when block 0 is due after 255, the block before it is 255, not
        // -1.
        if (!repeat_ok || block->number != static_cast<unsigned char>(want - 1)) {
          fail(reason, "the blocks lost their order: block " + std::to_string(block->number) +
                           " came where " + std::to_string(want) + " was due");
          return Next::kFailed;
        }
        break;
      case Read::kCancel:
        *reason = "the sender cancelled";
        return Next::kFailed;
      case Read::kEnd:
        *reason = line_.end_reason();
        return Next::kFailed;
      case Read::kTimeout:
        // The fall back lasts: crc_ stays false for later calls, so the blocks that follow are
        // read with a checksum. With ask now NAK, the wait changes from ask_ms to
        // block_timeout_ms.
        if (ask == kAskCrc && fall_back_ && ++unanswered >= options_.crc_asks) {
          crc_ = false;
          ask = kNak;
        }
        break;
      case Read::kGarbled:
      case Read::kEndOfFile:
        break;
    }
    // Timeouts, damaged blocks and repeats share this one count, which starts afresh with each
    // call.
    if (++errors >= options_.retries) {
      const std::string times = std::to_string(options_.retries) + " times";
      fail(reason, read == Read::kTimeout  ? "no block came, asked " + times
                   : read == Read::kBlock ? "block " + std::to_string(block->number) + " came again " + times
                                          : "block " + std::to_string(want) + " came damaged " + times);
      return Next::kFailed;
    }
    bool alive = true;
    if (read == Read::kBlock) {
      // The repeat of the block before: our ACK was lost.
      alive = ack() && (ask == 0 || line_.put(ask));
    } else {
      // The rest of a damaged block may still be arriving. Asking before it has passed would have
      // its bytes read as the start of the next block.
      if (read == Read::kGarbled)
        alive = line_.purge(options_.purge_quiet_ms, options_.block_timeout_ms);
      alive = alive && line_.put(ask != 0 ? ask : kNak);
    }
    if (!alive) {
      *reason = line_.end_reason();
      return Next::kFailed;
    }
  }
}

}  // namespace xy
}  // namespace dsz
