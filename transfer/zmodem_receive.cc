// ZModem's receiving side: one file kept, anything more skipped.

#include <algorithm>
#include <cstdint>

#include "base/clock.h"
#include "transfer/zmodem.h"
#include "transfer/zmodem_link.h"

namespace dsz {
namespace {

// ZRINITs sent at the start before giving up, and after the file while
// waiting for the sender's ZFIN.
constexpr int kOpenings = 5;
constexpr int kClosings = 3;
constexpr std::uint64_t kMaxOffset = 0xFFFFFFFFu;
constexpr std::size_t kMaxAttn = 32;
// Attn's "send a break" and "pause a second", which a byte line cannot do.
constexpr unsigned char kAttnBreak = 0xDD;
constexpr unsigned char kAttnPause = 0xDE;

// Reads digits in `base` from *p, saturating; false when there were none.
bool read_number(const char** p, const char* end, unsigned base, std::uint64_t* value) {
  while (*p < end && **p == ' ') ++*p;
  std::uint64_t v = 0;
  bool any = false;
  for (; *p < end && **p >= '0' && **p < static_cast<char>('0' + base); ++*p) {
    const unsigned digit = static_cast<unsigned>(**p - '0');
    v = v > (UINT64_MAX - digit) / base ? UINT64_MAX : v * base + digit;
    any = true;
  }
  if (any) *value = v;
  return any;
}

// The offer in a ZFILE subpacket: name NUL, then "size mtime mode ..." NUL.
OfferedFile parse_offer(const unsigned char* data, std::size_t n) {
  const char* p = reinterpret_cast<const char*>(data);
  const char* end = p + n;
  const char* name_end = std::find(p, end, '\0');
  OfferedFile offer;
  offer.name.assign(p, name_end);
  if (name_end == end) return offer;
  p = name_end + 1;
  end = std::find(p, end, '\0');
  std::uint64_t v = 0;
  if (read_number(&p, end, 10, &v)) {
    offer.size = v;
    offer.size_known = true;
  } else {
    return offer;
  }
  if (read_number(&p, end, 8, &v)) offer.mtime = static_cast<std::int64_t>(std::min<std::uint64_t>(v, INT64_MAX));
  if (read_number(&p, end, 8, &v)) offer.mode = static_cast<std::uint32_t>(v & 07777);
  return offer;
}

class Receiver {
 public:
  Receiver(LinePort* port, ReceiveSink* sink, Progress* progress, const ZmodemOptions& options,
           std::string* reason)
      : link_(port, options, reason), sink_(sink), progress_(progress), options_(options), reason_(reason) {}

  bool run();

 private:
  enum class Got { kOffer, kFailed };

  bool send_zrinit();
  bool send_hex(unsigned char type, std::uint32_t pos) { return link_.send_hex(ZHeader::at(type, pos)); }
  bool ask_from_here();
  Got wait_for_offer(OfferedFile* offer);
  bool answer_extra(const ZHeader& h, bool crc32, bool* handled);
  bool receive_data();
  bool take(const unsigned char* data, std::size_t n);
  bool after_file(bool whole, const std::string& refusal);
  bool ended() { return link_.fail_read(ZRead::kEnd, ""); }

  ZLink link_;
  ReceiveSink* sink_;
  Progress* progress_;
  const ZmodemOptions& options_;
  std::string* reason_;
  std::string attn_;
  std::uint64_t pos_ = 0;
  std::uint64_t total_ = 0;
};

bool Receiver::run() {
  if (receiver_asks_escctl(options_.line)) link_.reader()->drop_controls();
  if (!send_zrinit()) return ended();
  OfferedFile offer;
  if (wait_for_offer(&offer) != Got::kOffer) return false;
  std::uint64_t start = 0;
  std::string why;
  if (!sink_->accept(offer, &start, &why)) {
    if (!send_hex(kZSkip, 0)) return ended();
    return after_file(false, why.empty() ? "the file was refused" : why);
  }
  if ((offer.size_known && start > offer.size) || start > kMaxOffset)
    return link_.fail("the resume point lies past the file's end", true);
  pos_ = start;
  total_ = offer.size_known ? offer.size : 0;
  if (!send_hex(kZRPos, static_cast<std::uint32_t>(pos_))) return ended();
  if (!receive_data()) return false;
  return after_file(true, "");
}

bool Receiver::send_zrinit() {
  unsigned char flags = kCanFdx | kCanOvio | kCanFc32;
  if (receiver_asks_escctl(options_.line)) flags |= kEscCtl;
  return link_.send_hex(ZHeader::flags(kZRInit, flags));
}

// Tells the sender where to go on from: its Attn first, then ZRPOS.
bool Receiver::ask_from_here() {
  link_.out()->append(attn_);
  return send_hex(kZRPos, static_cast<std::uint32_t>(pos_));
}

// Headers that need an answer whatever the stage.  *handled says whether
// `h` was one of them; false when the session must end.
bool Receiver::answer_extra(const ZHeader& h, bool crc32, bool* handled) {
  *handled = true;
  unsigned char end = 0;
  switch (h.type) {
    case kZSInit: {
      const ZRead r = link_.reader()->read_subpacket(crc32, &end, options_.timeout_ms);
      if (r == ZRead::kCancel || r == ZRead::kEnd) return link_.fail_read(r, "");
      if (r != ZRead::kOk) return send_hex(kZNak, 0) || ended();
      if (h.zf0() & kTEscCtl) link_.reader()->drop_controls();
      const unsigned char* data = link_.reader()->data();
      const std::size_t n = std::min(link_.reader()->size(), kMaxAttn);
      attn_.clear();
      for (std::size_t i = 0; i < n && data[i] != 0; ++i)
        if (data[i] != kAttnBreak && data[i] != kAttnPause) attn_.push_back(static_cast<char>(data[i]));
      return send_hex(kZAck, 1) || ended();
    }
    case kZCommand: {
      // Never run: refused with a non-zero completion.
      const ZRead r = link_.reader()->read_subpacket(crc32, &end, options_.timeout_ms);
      if (r == ZRead::kCancel || r == ZRead::kEnd) return link_.fail_read(r, "");
      return send_hex(kZCompl, 1) || ended();
    }
    case kZFreeCnt:
      return send_hex(kZAck, 0xFFFFFFFFu) || ended();
    default:
      *handled = false;
      return true;
  }
}

Receiver::Got Receiver::wait_for_offer(OfferedFile* offer) {
  const long long give_up = ZLink::after(options_.timeout_ms * kOpenings);
  long long next_zrinit = ZLink::after(options_.timeout_ms);
  for (;;) {
    ZHeader h;
    bool crc32 = false;
    ZRead r = link_.wait_header(&h, &crc32, std::min(give_up, next_zrinit));
    if (r == ZRead::kTimeout) {
      if (monotonic_ms() >= give_up) return link_.fail("no ZModem sender started", true), Got::kFailed;
      next_zrinit = ZLink::after(options_.timeout_ms);
      if (!send_zrinit()) return ended(), Got::kFailed;
      continue;
    }
    if (r != ZRead::kOk) return link_.fail_read(r, ""), Got::kFailed;
    bool handled = false;
    if (!answer_extra(h, crc32, &handled)) return Got::kFailed;
    if (handled) continue;
    if (h.type == kZRqInit) {
      if (!send_zrinit()) return ended(), Got::kFailed;
    } else if (h.type == kZFile) {
      unsigned char end = 0;
      r = link_.reader()->read_subpacket(crc32, &end, options_.timeout_ms);
      if (r == ZRead::kCancel || r == ZRead::kEnd) return link_.fail_read(r, ""), Got::kFailed;
      if (r == ZRead::kOk) {
        *offer = parse_offer(link_.reader()->data(), link_.reader()->size());
        return Got::kOffer;
      }
      if (!send_hex(kZNak, 0)) return ended(), Got::kFailed;
    } else if (h.type == kZFin) {
      if (send_hex(kZFin, 0)) link_.reader()->drain_for_oo(options_.finish_ms, options_.finish_ms);
      return link_.fail("the sender sent no file", false), Got::kFailed;
    } else if (h.type == kZAbort || h.type == kZFErr) {
      return link_.fail("the sender ended the session", false), Got::kFailed;
    }
  }
}

bool Receiver::take(const unsigned char* data, std::size_t n) {
  if (pos_ + n > kMaxOffset) return link_.fail("the file is too large for ZModem", true);
  std::string why;
  if (n != 0 && !sink_->write(data, n, &why)) return link_.fail(why, true);
  pos_ += n;
  if (progress_) progress_->moved(pos_, total_);
  return true;
}

// The data of the file, from pos_ to the sender's ZEOF there.
bool Receiver::receive_data() {
  ZReader* reader = link_.reader();
  bool in_frame = false;
  bool crc32 = false;
  bool asked = true;  // a ZRPOS is out that no data has answered yet
  int errors = 0;
  long long last_data = monotonic_ms();
  long long last_ask = last_data;
  for (;;) {
    ZRead r;
    if (in_frame) {
      unsigned char end = 0;
      r = reader->read_subpacket(crc32, &end, options_.reask_ms);
      if (r == ZRead::kOk) {
        if (!take(reader->data(), reader->size())) return false;
        errors = 0;
        asked = false;
        last_data = monotonic_ms();
        if (end == kZCrcQ || end == kZCrcW) {
          if (!send_hex(kZAck, static_cast<std::uint32_t>(pos_))) return ended();
        }
        if (end == kZCrcW || end == kZCrcE) in_frame = false;
        continue;
      }
      if (r == ZRead::kBad) in_frame = false;
    } else {
      ZHeader h;
      r = reader->read_header(&h, &crc32, options_.reask_ms);
      if (r == ZRead::kOk) {
        bool handled = false;
        if (!answer_extra(h, crc32, &handled)) return false;
        if (handled) continue;
        switch (h.type) {
          case kZData:
            if (h.pos() == pos_) {
              in_frame = true;
              continue;
            }
            if (!ask_from_here()) return ended();
            asked = true;
            last_ask = monotonic_ms();
            continue;
          case kZEof:
            if (h.pos() == pos_) return true;
            continue;  // data still on its way, or a ZRPOS crossing it
          case kZFile: {
            // The sender missed our ZRPOS: the offer again, the same answer.
            unsigned char end = 0;
            r = reader->read_subpacket(crc32, &end, options_.timeout_ms);
            if (r == ZRead::kCancel || r == ZRead::kEnd) return link_.fail_read(r, "");
            if (!ask_from_here()) return ended();
            last_ask = monotonic_ms();
            continue;
          }
          case kZFin:
            send_hex(kZFin, 0);
            return link_.fail("the sender ended the session before the end of the file", false);
          case kZAbort:
          case kZFErr:
            return link_.fail("the sender ended the session", false);
          default:
            continue;
        }
      }
    }
    if (r == ZRead::kCancel || r == ZRead::kEnd) return link_.fail_read(r, "");
    const long long now = monotonic_ms();
    if (r == ZRead::kTimeout) {
      // Quiet: ask again, up to the normal time-out after the last data.
      if (now - last_data >= options_.timeout_ms) return link_.fail("the sender stopped sending", true);
    } else {
      if (r == ZRead::kBad && ++errors > options_.errors) return link_.fail("too many errors on the line", true);
      if (now - last_data >= 6LL * options_.timeout_ms) return link_.fail("no usable data from the sender", true);
      // Damage: ask once, and again only if the answer is slow to come.
      if (asked && now - last_ask < options_.reask_ms) continue;
    }
    if (!ask_from_here()) return ended();
    asked = true;
    last_ask = now;
  }
}

// The file is whole (or was refused): tell the sender, skip any further
// file, and end the session on its ZFIN.
bool Receiver::after_file(bool whole, const std::string& refusal) {
  for (int tries = 0; tries < kClosings; ++tries) {
    if (whole && !send_zrinit()) return true;
    whole = true;
    const long long give_up = ZLink::after(options_.timeout_ms);
    for (;;) {
      ZHeader h;
      bool crc32 = false;
      const ZRead r = link_.wait_header(&h, &crc32, give_up);
      if (r == ZRead::kTimeout) break;
      if (r != ZRead::kOk) return refusal.empty() ? true : link_.fail(refusal, false);
      bool handled = false;
      if (!answer_extra(h, crc32, &handled)) return false;
      if (handled) continue;
      if (h.type == kZFin) {
        if (send_hex(kZFin, 0)) link_.reader()->drain_for_oo(options_.finish_ms, options_.finish_ms);
        return refusal.empty() ? true : link_.fail(refusal, false);
      }
      if (h.type == kZFile) {
        // One file a session: any other is skipped.
        unsigned char end = 0;
        link_.reader()->read_subpacket(crc32, &end, options_.timeout_ms);
        if (!send_hex(kZSkip, 0)) return refusal.empty() ? true : ended();
        continue;
      }
      if (h.type == kZEof || h.type == kZRqInit) break;  // our ZRINIT went astray
    }
  }
  // The sender went quiet after the file: it is whole all the same.
  return refusal.empty() ? true : link_.fail(refusal, false);
}

}  // namespace

bool zmodem_receive(LinePort* port, ReceiveSink* sink, const ZmodemOptions& options, Progress* progress,
                    std::string* reason) {
  Receiver receiver(port, sink, progress, options, reason);
  return receiver.run();
}

}  // namespace dsz
