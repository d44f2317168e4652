// What the XModem and YModem tests share: the payloads, timings short
// enough for tests (still generous on a loaded machine: a timeout that
// fires early costs a retry, never the transfer), the two ends run on
// two threads, and a port that cancels the transfer partway.

#ifndef VORNIX_TESTS_TRANSFER_UNIT_XY_HARNESS_H_
#define VORNIX_TESTS_TRANSFER_UNIT_XY_HARNESS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "transfer/engine.h"
#include "transfer/line_port.h"
#include "transfer/xmodem.h"

namespace xy_test {

// `size` bytes holding every byte value and runs of the bytes the
// protocols give meaning to: CAN, SOH, STX, EOT, 0xFF, 0x1A and CR NUL.
inline std::string payload(std::size_t size) {
  static const std::string kRuns[] = {std::string(12, '\x18'), std::string(5, '\x01'), std::string(5, '\x02'),
                                      std::string(6, '\x04'), std::string(9, '\xff'), std::string(4, '\x1a'),
                                      std::string("\r\0\r\0\r\n", 6)};
  std::string out;
  unsigned value = 0;
  std::size_t run = 0;
  while (out.size() < size) {
    for (int i = 0; i < 61 && out.size() < size; ++i) out.push_back(static_cast<char>(value++ & 0xFF));
    out += kRuns[run++ % (sizeof kRuns / sizeof kRuns[0])];
  }
  out.resize(size);
  return out;
}

// The file as XModem delivers it: padded with 0x1A to whole 128s.
inline std::string padded(const std::string& data) {
  std::string out = data;
  out.resize((data.size() + 127) / 128 * 128, '\x1a');
  return out;
}

inline dsz::XyOptions fast_options(bool long_blocks = false) {
  dsz::XyOptions o;
  o.long_blocks = long_blocks;
  o.start_timeout_ms = 8000;
  o.answer_timeout_ms = 3000;
  o.ask_ms = 100;
  o.block_timeout_ms = 1000;
  o.byte_timeout_ms = 500;
  o.purge_quiet_ms = 60;
  o.eot_quiet_ms = 30;
  return o;
}

struct Outcome {
  bool ok = false;
  std::string reason;
};

// Runs `send` and `receive` at once, each on its own thread.
inline void run_both(const std::function<Outcome()>& send, const std::function<Outcome()>& receive,
                     Outcome* sent, Outcome* received) {
  std::thread sender([&] { *sent = send(); });
  *received = receive();
  sender.join();
}

// Passes a side's bytes on until it has written `after` bytes; its next
// write becomes the cancel, and the port then ends, as a caller's
// program that gives up there.
class CancellingPort : public dsz::LinePort {
 public:
  CancellingPort(dsz::LinePort* inner, std::uint64_t after) : inner_(inner), after_(after) {}
  dsz::PortRead read(unsigned char* buf, std::size_t max, int timeout_ms, std::size_t* got) override {
    if (cancelled_) {
      *got = 0;
      return dsz::PortRead::kEnd;
    }
    return inner_->read(buf, max, timeout_ms, got);
  }
  bool write(const unsigned char* data, std::size_t n) override {
    if (cancelled_) return false;
    if (written_ >= after_) {
      cancelled_ = true;
      dsz::send_cancel(inner_);
      return false;
    }
    written_ += n;
    return inner_->write(data, n);
  }
  std::string end_reason() const override { return cancelled_ ? "cancelled here" : ""; }

 private:
  dsz::LinePort* inner_;
  std::uint64_t after_;
  std::uint64_t written_ = 0;
  bool cancelled_ = false;
};

// Keeps the last figures it was told and checks they never go back.
class SeenProgress : public dsz::Progress {
 public:
  void moved(std::uint64_t done, std::uint64_t total) override {
    if (done < done_) went_back_ = true;
    done_ = done;
    total_ = total;
    ++calls_;
  }
  std::uint64_t done_ = 0;
  std::uint64_t total_ = 0;
  std::uint64_t calls_ = 0;
  bool went_back_ = false;
};

}  // namespace xy_test

#endif  // VORNIX_TESTS_TRANSFER_UNIT_XY_HARNESS_H_
