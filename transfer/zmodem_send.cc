// ZModem's sending side: one file, streamed.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "transfer/crc.h"
#include "transfer/zmodem.h"
#include "transfer/zmodem_link.h"

namespace dsz {
namespace {

// The sender's opening offers (a receiver of old quits on the fifth).
constexpr int kOpenings = 4;
// Data between the ZCRCQs that have the receiver report its place.
constexpr std::uint64_t kQueryEvery = 256 * 1024;
// Output gathered before one write.
constexpr std::size_t kWriteBatch = 32 * 1024;
constexpr std::uint64_t kMaxOffset = 0xFFFFFFFFu;

class Sender {
 public:
  Sender(LinePort* port, const OfferedFile& file, SendSource* source, Progress* progress,
         const ZmodemOptions& options, std::string* reason)
      : link_(port, options, reason), file_(file), source_(source), progress_(progress),
        options_(options), chunk_(std::min(std::max<std::size_t>(options.subpacket, 32), kMaxSubpacket)),
        first_chunk_(chunk_), chunk_max_(std::min(std::max(options.subpacket_max, chunk_), kMaxSubpacket)),
        data_(chunk_max_) {}

  bool run();

 private:
  enum class Step { kData, kEof, kDone, kSkipped, kFailed };

  bool open();
  bool announce_escapes();
  bool offer(std::uint64_t* start);
  Step send_data();
  Step after_eof();
  Step answer(const ZHeader& h);
  Step hear_back_channel(bool* closed);
  bool finish();
  bool skipped();
  void put_file_info(std::string* out);
  bool file_crc(std::uint32_t length, std::uint32_t* crc);
  bool seek(std::uint32_t to);

  ZLink link_;
  const OfferedFile& file_;
  SendSource* source_;
  Progress* progress_;
  const ZmodemOptions& options_;
  ZdleEncoder enc_;
  bool crc32_ = false;
  bool escctl_ = false;
  bool segmented_ = false;        // every subpacket, or every buffer's worth, waits for ZACK
  std::uint32_t buffer_size_ = 0;
  std::size_t chunk_;              // data bytes in the next subpacket
  const std::size_t first_chunk_;  // ... at first, and again after an error
  std::size_t chunk_max_;          // the most it grows to
  std::vector<unsigned char> data_;
  std::uint64_t pos_ = 0;
  std::uint64_t end_ = 0;         // where the file was found to end (valid once at_end_)
  bool at_end_ = false;
  bool wait_after_next_ = false;  // the next subpacket ends in ZCRCW (after an error)
  std::uint64_t furthest_error_ = 0;
  int errors_ = 0;
};

bool Sender::run() {
  std::uint64_t start = 0;
  if (!open() || !announce_escapes() || !offer(&start)) return false;
  if (!seek(static_cast<std::uint32_t>(start))) return false;
  Step step = Step::kData;
  while (step == Step::kData || step == Step::kEof) step = step == Step::kData ? send_data() : after_eof();
  if (step == Step::kSkipped) return skipped();
  if (step == Step::kFailed) return false;
  return finish();
}

bool Sender::open() {
  link_.out()->append("rz\r");
  ZHeader h;
  bool c32 = false;
  for (int tries = 1;; ++tries) {
    if (!link_.send_hex(ZHeader::at(kZRqInit, 0))) return link_.fail_read(ZRead::kEnd, "");
    const long long give_up = ZLink::after(options_.timeout_ms);
    for (;;) {
      const ZRead r = link_.wait_header(&h, &c32, give_up);
      if (r == ZRead::kTimeout && tries < kOpenings) break;
      if (r != ZRead::kOk) return link_.fail_read(r, "no ZModem receiver answered");
      if (h.type == kZRInit) {
        const unsigned char flags = h.zf0();
        crc32_ = (flags & kCanFc32) != 0;
        escctl_ = (flags & kEscCtl) != 0;
        buffer_size_ = h.b[0] | static_cast<std::uint32_t>(h.b[1]) << 8;
        segmented_ = buffer_size_ != 0 || (flags & kCanOvio) == 0 || (flags & kCanFdx) == 0;
        // ESC8 has no encoding anyone agrees on: bytes go as they are.
        return true;
      }
      if (h.type == kZChallenge) {
        if (!link_.send_hex(ZHeader::at(kZAck, h.pos()))) return link_.fail_read(ZRead::kEnd, "");
      } else if (h.type == kZAbort || h.type == kZFErr || h.type == kZFin) {
        return link_.fail("the receiver ended the session", false);
      } else if (h.type == kZNak) {
        break;
      }
    }
  }
}

bool Sender::announce_escapes() {
  const bool announce = sender_announces_escctl(options_.line) && !escctl_;
  enc_ = ZdleEncoder(sender_escapes(options_.line, escctl_ || announce));
  if (!announce) return true;
  // The receiver is told that every control byte comes escaped, so that
  // it drops the unescaped ones the line adds.
  for (int tries = 0; tries < options_.retries; ++tries) {
    put_hex_header(ZHeader::flags(kZSInit, kTEscCtl), link_.out());
    const unsigned char no_attn = 0;
    put_subpacket(&no_attn, 1, kZCrcW, false, &enc_, link_.out());
    if (!link_.flush()) return link_.fail_read(ZRead::kEnd, "");
    ZHeader h;
    bool c32 = false;
    const long long give_up = ZLink::after(options_.timeout_ms);
    ZRead r;
    do r = link_.wait_header(&h, &c32, give_up);
    while (r == ZRead::kOk && h.type == kZRInit);
    if (r == ZRead::kOk && h.type == kZAck) return true;
    if (r == ZRead::kCancel || r == ZRead::kEnd) return link_.fail_read(r, "");
  }
  return link_.fail("the receiver did not take the escape setting", true);
}

void Sender::put_file_info(std::string* out) {
  std::string info = file_.name;
  info.push_back('\0');
  char fields[96];
  const unsigned long long size = file_.size_known ? file_.size : 0;
  const unsigned mode = file_.mode != 0 ? file_.mode : 0100644;
  std::snprintf(fields, sizeof fields, "%llu %llo %o 0 1 %llu", size,
                static_cast<unsigned long long>(file_.mtime > 0 ? file_.mtime : 0), mode, size);
  info += fields;
  info.push_back('\0');
  put_binary_header(ZHeader::flags(kZFile, kZcBin), crc32_, &enc_, out);
  put_subpacket(reinterpret_cast<const unsigned char*>(info.data()), info.size(), kZCrcW, crc32_, &enc_, out);
}

bool Sender::offer(std::uint64_t* start) {
  for (int tries = 0; tries < options_.retries; ++tries) {
    put_file_info(link_.out());
    if (!link_.flush()) return link_.fail_read(ZRead::kEnd, "");
    const long long give_up = ZLink::after(options_.timeout_ms);
    for (;;) {
      ZHeader h;
      bool c32 = false;
      const ZRead r = link_.wait_header(&h, &c32, give_up);
      if (r == ZRead::kTimeout) break;
      if (r != ZRead::kOk) return link_.fail_read(r, "");
      if (h.type == kZRPos) {
        *start = h.pos();
        return true;
      }
      if (h.type == kZSkip) return skipped();
      if (h.type == kZNak) break;
      if (h.type == kZCrc) {
        std::uint32_t crc = 0;
        if (!file_crc(h.pos(), &crc)) return false;
        put_hex_header(ZHeader::at(kZCrc, crc), link_.out());
        if (!link_.flush()) return link_.fail_read(ZRead::kEnd, "");
      } else if (h.type == kZAbort || h.type == kZFErr || h.type == kZFin) {
        return link_.fail("the receiver ended the session", false);
      }
      // A second ZRINIT (lrzsz's rz answers the opening twice) and any
      // other header leave the offer standing.
    }
  }
  return link_.fail("the receiver did not answer the file's offer", true);
}

bool Sender::file_crc(std::uint32_t length, std::uint32_t* crc) {
  std::uint64_t at = 0;
  std::string why;
  for (;;) {
    std::size_t want = chunk_;
    if (length != 0) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, length - at));
    if (want == 0) return true;
    std::size_t got = 0;
    if (!source_->read_at(at, data_.data(), want, &got, &why)) return link_.fail(why, true);
    *crc = crc32(data_.data(), got, *crc);
    at += got;
    if (got < want) return true;
  }
}

// Goes to where the receiver asked; never past the file's end.
bool Sender::seek(std::uint32_t to) {
  std::uint64_t target = to;
  if (file_.size_known) target = std::min<std::uint64_t>(target, file_.size);
  if (at_end_) target = std::min(target, end_);
  if (target <= furthest_error_ && pos_ != 0) {
    if (++errors_ > options_.errors) return link_.fail("too many errors on the line", true);
  } else {
    errors_ = 0;
  }
  furthest_error_ = std::max(furthest_error_, target);
  pos_ = target;
  return true;
}

Sender::Step Sender::send_data() {
  put_binary_header(ZHeader::at(kZData, static_cast<std::uint32_t>(pos_)), crc32_, &enc_, link_.out());
  std::uint64_t since_query = 0;
  std::uint64_t in_segment = 0;
  const std::uint64_t total = file_.size_known ? file_.size : 0;
  for (;;) {
    std::size_t want = chunk_;
    if (buffer_size_ != 0) want = std::min<std::size_t>(want, buffer_size_);
    std::size_t got = 0;
    std::string why;
    if (!source_->read_at(pos_, data_.data(), want, &got, &why)) return link_.fail(why, true), Step::kFailed;
    if (pos_ + got > kMaxOffset) return link_.fail("the file is too large for ZModem", true), Step::kFailed;
    const bool last = got < want;
    in_segment += got;
    since_query += got;
    unsigned char end = kZCrcG;
    if (last) {
      end = kZCrcE;
    } else if (wait_after_next_ || (segmented_ && (buffer_size_ == 0 || in_segment >= buffer_size_))) {
      end = kZCrcW;
    } else if (since_query >= kQueryEvery) {
      end = kZCrcQ;
      since_query = 0;
    }
    put_subpacket(data_.data(), got, end, crc32_, &enc_, link_.out());
    pos_ += got;
    chunk_ = std::min(chunk_ * 2, chunk_max_);
    if (last) {
      at_end_ = true;
      end_ = pos_;
    }
    if (progress_) progress_->moved(pos_, total);
    if (last) return Step::kEof;  // ZEOF goes in the same write
    if (end == kZCrcW) {
      if (!link_.flush()) return link_.fail_read(ZRead::kEnd, ""), Step::kFailed;
      // ZCRCW: the receiver answers, ZACK to go on.  A receiver that
      // never acknowledges it (zmodem.js) is given the next frame after
      // the time-out.
      ZHeader h;
      bool c32 = false;
      const ZRead r = link_.wait_header(&h, &c32, ZLink::after(options_.timeout_ms));
      if (r == ZRead::kCancel || r == ZRead::kEnd) return link_.fail_read(r, ""), Step::kFailed;
      wait_after_next_ = false;
      if (r == ZRead::kOk && h.type != kZAck) return answer(h);
      return Step::kData;
    }
    if (link_.out()->size() >= kWriteBatch) {
      if (!link_.flush()) return link_.fail_read(ZRead::kEnd, ""), Step::kFailed;
      bool closed = false;
      const Step heard = hear_back_channel(&closed);
      if (closed || heard != Step::kData) return heard;
    }
  }
}

// What the receiver said while the frame goes on: a ZACK (of a ZCRCQ)
// or a late ZRINIT leaves the frame going (some receivers take nothing
// but ZEOF after a ZCRCE); anything else closes it and is answered.
Sender::Step Sender::hear_back_channel(bool* closed) {
  for (;;) {
    ZHeader h;
    bool c32 = false;
    const ZRead r = link_.reader()->poll_header(&h, &c32);
    if (r == ZRead::kTimeout) return Step::kData;
    if (r == ZRead::kCancel || r == ZRead::kEnd) return link_.fail_read(r, ""), Step::kFailed;
    if (r != ZRead::kOk || h.type == kZAck || h.type == kZRInit) continue;
    *closed = true;
    put_subpacket(data_.data(), 0, kZCrcE, crc32_, &enc_, link_.out());
    if (!link_.flush()) return link_.fail_read(ZRead::kEnd, ""), Step::kFailed;
    return answer(h);
  }
}

// A header the receiver sent while data was going.
Sender::Step Sender::answer(const ZHeader& h) {
  switch (h.type) {
    case kZRPos:
      if (!seek(h.pos())) return Step::kFailed;
      // Perhaps the subpacket was longer than the receiver takes.
      chunk_ = chunk_max_ = first_chunk_;
      at_end_ = false;
      wait_after_next_ = true;
      return Step::kData;
    case kZSkip:
      return Step::kSkipped;
    case kZAbort:
    case kZFErr:
    case kZFin:
      return link_.fail("the receiver ended the session", false), Step::kFailed;
    default:
      // ZACK of a ZCRCQ, a late ZRINIT, ZNAK: go on where we are.
      return Step::kData;
  }
}

Sender::Step Sender::after_eof() {
  for (int tries = 0; tries < options_.retries; ++tries) {
    put_binary_header(ZHeader::at(kZEof, static_cast<std::uint32_t>(end_)), crc32_, &enc_, link_.out());
    if (!link_.flush()) return link_.fail_read(ZRead::kEnd, ""), Step::kFailed;
    const long long give_up = ZLink::after(options_.timeout_ms);
    for (;;) {
      ZHeader h;
      bool c32 = false;
      const ZRead r = link_.wait_header(&h, &c32, give_up);
      if (r == ZRead::kTimeout) break;
      if (r != ZRead::kOk) return link_.fail_read(r, ""), Step::kFailed;
      if (h.type == kZRInit) return Step::kDone;
      // A ZACK elsewhere answers an earlier ZCRCQ.
      if ((h.type == kZAck && h.pos() == end_) || h.type == kZNak) break;
      if (h.type == kZRPos || h.type == kZSkip || h.type == kZAbort || h.type == kZFErr || h.type == kZFin)
        return answer(h);
    }
  }
  return link_.fail("the receiver did not confirm the end of the file", true), Step::kFailed;
}

// Ends the session: ZFIN, the receiver's ZFIN, "OO".
bool Sender::finish() {
  for (int tries = 0; tries < 3; ++tries) {
    if (!link_.send_hex(ZHeader::at(kZFin, 0))) return true;
    ZHeader h;
    bool c32 = false;
    const long long give_up = ZLink::after(options_.timeout_ms);
    ZRead r;
    do r = link_.wait_header(&h, &c32, give_up);
    while (r == ZRead::kOk && h.type != kZFin);
    if (r == ZRead::kOk) {
      link_.out()->append("OO");
      link_.flush();
      return true;
    }
    if (r != ZRead::kTimeout) return true;
  }
  // The file was confirmed whole; only the goodbye went unanswered.
  return true;
}

bool Sender::skipped() {
  finish();
  return link_.fail("skipped", false);
}

}  // namespace

bool zmodem_send(LinePort* port, SendSource* source, const OfferedFile& file, const ZmodemOptions& options,
                 Progress* progress, std::string* reason) {
  Sender sender(port, file, source, progress, options, reason);
  return sender.run();
}

}  // namespace dsz
