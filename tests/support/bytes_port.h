// A LinePort over bytes already in memory: a frame reader fed from it
// sees them in pieces of a chosen size, then a timeout (or the line's
// end).  What it is written is kept.  For unit tests and fuzzers of the
// engine's readers.

#ifndef VORNIX_TESTS_SUPPORT_BYTES_PORT_H_
#define VORNIX_TESTS_SUPPORT_BYTES_PORT_H_

#include <algorithm>
#include <cstring>
#include <string>

#include "transfer/line_port.h"

namespace test_support {

class BytesPort : public dsz::LinePort {
 public:
  // `piece` bytes at most a read (0: as many as asked); after the last
  // byte, reads time out, or end when `end_after` is set.
  explicit BytesPort(std::string bytes, std::size_t piece = 0, bool end_after = false)
      : bytes_(std::move(bytes)), piece_(piece), end_after_(end_after) {}

  dsz::PortRead read(unsigned char* buf, std::size_t max, int, std::size_t* got) override {
    *got = 0;
    if (at_ == bytes_.size()) return end_after_ ? dsz::PortRead::kEnd : dsz::PortRead::kTimeout;
    std::size_t n = std::min(max, bytes_.size() - at_);
    if (piece_ != 0) n = std::min(n, piece_);
    std::memcpy(buf, bytes_.data() + at_, n);
    at_ += n;
    *got = n;
    return dsz::PortRead::kData;
  }
  bool write(const unsigned char* data, std::size_t n) override {
    written_.append(reinterpret_cast<const char*>(data), n);
    return true;
  }
  std::string end_reason() const override { return end_after_ && at_ == bytes_.size() ? "the line dropped" : ""; }

  const std::string& written() const { return written_; }

 private:
  std::string bytes_;
  std::size_t piece_;
  bool end_after_;
  std::size_t at_ = 0;
  std::string written_;
};

}  // namespace test_support

#endif  // VORNIX_TESTS_SUPPORT_BYTES_PORT_H_
