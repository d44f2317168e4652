#include "transfer/caller_watch.h"

namespace dsz {
namespace {

// CANs in a row from the caller that end the transfer.
constexpr int kCallerCancel = 5;
constexpr char kCan = '\x18';
// XModem's block starts and its end.
constexpr char kSoh = '\x01', kStx = '\x02', kEot = '\x04';
// ZModem: the ZPAD that opens a header, the frame type of ZSKIP.
constexpr char kZpad = '*';
constexpr char kZskip = '\x05';
// The longest ZSKIP header form below.
constexpr std::size_t kHeaderBytes = 6;

}  // namespace

void CallerWatch::take(const char* data, std::size_t n, bool awaiting_block) {
  if (awaiting_block && !block_seen_) {
    for (std::size_t i = 0; i < n && !block_seen_; ++i) {
      block_seen_ = data[i] == kSoh || data[i] == kStx || data[i] == kEot || data[i] == kCan;
    }
  }
  if (send_ && streamed_) {
    for (std::size_t i = 0; i < n; ++i) watch_header(data[i]);
  }
  if (!send_ && !streamed_) return;
  // Counted in locals: stores through `data` could otherwise be taken to
  // change the members, and every byte would cost a load and a store.
  int cans = cans_in_a_row_;
  bool cancelled = cancelled_;
  for (std::size_t i = 0; i < n; ++i) {
    cans = data[i] == kCan ? cans + 1 : 0;
    cancelled |= cans >= kCallerCancel;
  }
  cans_in_a_row_ = cans;
  cancelled_ = cancelled;
}

// A ZModem receiver's headers: ZPAD ZDLE then 'B' and the type in two hex
// digits, or 'A' / 'C' and the type as a byte (escaped as ZDLE 0x45 when
// the receiver escapes control characters).
void CallerWatch::watch_header(char c) {
  if (c == kZpad) {
    header_.assign(1, c);
    return;
  }
  if (header_.empty() || header_.size() >= kHeaderBytes) return;
  header_.push_back(c);
  static const std::string kHex = std::string("*\x18" "B05");
  static const std::string kBin16 = std::string("*\x18" "A") + kZskip;
  static const std::string kBin32 = std::string("*\x18" "C") + kZskip;
  static const std::string kBin16Escaped = std::string("*\x18" "A\x18" "E");
  static const std::string kBin32Escaped = std::string("*\x18" "C\x18" "E");
  for (const std::string* form : {&kHex, &kBin16, &kBin32, &kBin16Escaped, &kBin32Escaped}) {
    if (header_ == *form) skipped_ = true;
  }
}

}  // namespace dsz
