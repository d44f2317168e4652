// What the XModem and YModem tests share: the payloads, timings short
// enough for tests (still generous on a loaded machine: a timeout that
// fires early costs a retry, never the transfer), the two ends run on
// two threads, a port that cancels the transfer partway, blocks as a
// sender puts them on the line, scripted peers, and a sink that fills.

#ifndef VORNIX_TESTS_TRANSFER_UNIT_XY_HARNESS_H_
#define VORNIX_TESTS_TRANSFER_UNIT_XY_HARNESS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/memory_files.h"
#include "tests/support/memory_port.h"

#include "transfer/crc.h"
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

// A joined pair of ports in memory whose sender (end a) or receiver (end
// b) cancels once it has written `after` bytes.
class CancellingLine {
 public:
  CancellingLine(bool sender_cancels, std::uint64_t after)
      : sender_cancels_(sender_cancels), cancelling_(sender_cancels ? line_.a() : line_.b(), after) {}
  dsz::LinePort* sender() { return sender_cancels_ ? &cancelling_ : line_.a(); }
  dsz::LinePort* receiver() { return sender_cancels_ ? line_.b() : &cancelling_; }
  // Every byte the end that did not cancel has written.
  std::string written_by_the_other() const {
    return sender_cancels_ ? line_.written_by_b() : line_.written_by_a();
  }

 private:
  bool sender_cancels_;
  test_support::MemoryLine line_;
  CancellingPort cancelling_;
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

// Whether `bytes` end with the engine's cancel, 10 CAN and 10 BS.
inline bool ends_with_cancel(const std::string& bytes) {
  const std::string cancel = std::string(10, '\x18') + std::string(10, '\x08');
  return bytes.size() >= cancel.size() && bytes.compare(bytes.size() - cancel.size(), cancel.size(), cancel) == 0;
}

// Block bytes as a sender puts them on the line.
inline std::string block(unsigned char number, const std::string& data, bool crc = true) {
  std::string out;
  out.push_back(data.size() == 1024 ? '\x02' : '\x01');
  out.push_back(static_cast<char>(number));
  out.push_back(static_cast<char>(0xFF - number));
  out += data;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  if (crc) {
    const std::uint16_t sum = dsz::crc16(bytes, data.size());
    out.push_back(static_cast<char>(sum >> 8));
    out.push_back(static_cast<char>(sum & 0xFF));
  } else {
    out.push_back(static_cast<char>(dsz::checksum8(bytes, data.size())));
  }
  return out;
}

inline // `bytes` with the byte at `at` changed.
std::string spoiled(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
  return bytes;
}

inline // The next byte from `port`, -1 when none came in time.
int next_byte(dsz::LinePort* port, int timeout_ms) {
  unsigned char c;
  std::size_t got = 0;
  return port->read(&c, 1, timeout_ms, &got) == dsz::PortRead::kData ? c : -1;
}

// Plays a sender from a script: waits for the receiver's first ask, then
// sends each piece and takes the answer to it (what comes until the line
// has been quiet a while).  Returns the answers, stopping at the
// receiver's cancel.
inline std::string play_sender(dsz::LinePort* port, const std::vector<std::string>& pieces) {
  std::string answers;
  int c = next_byte(port, 5000);
  if (c < 0) return "(no ask)";
  answers.push_back(static_cast<char>(c));
  for (const std::string& piece : pieces) {
    port->write(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
    for (int wait = 2500; (c = next_byte(port, wait)) >= 0; wait = 80) {
      answers.push_back(static_cast<char>(c));
      if (c == 0x18) return answers;
    }
  }
  return answers;
}

// A sink whose disk holds `room` bytes.
class FailingSink : public test_support::MemorySink {
 public:
  explicit FailingSink(std::size_t room) : room_(room) {}
  bool write(const unsigned char* data, std::size_t n, std::string* reason) override {
    if (MemorySink::data().size() + n > room_) {
      *reason = "the disk is full";
      return false;
    }
    return MemorySink::write(data, n, reason);
  }

 private:
  std::size_t room_;
};

// One answer of a scripted receiver: sent once the sender has written
// something since the last one (or at once for the first), or, when it
// does not wait, `pause_ms` after the one before; what the sender wrote
// in that pause is kept, then a '|' where the answer went.
struct Reply {
  Reply(const char* text, bool wait = true, int pause = 0)  // NOLINT: a script reads as its texts
      : bytes(text), waits(wait), pause_ms(pause) {}
  std::string bytes;
  bool waits;
  int pause_ms;
};

// Plays a receiver from a script of answers; returns all the sender wrote.
inline std::string play_receiver(dsz::LinePort* port, const std::vector<Reply>& replies) {
  std::string heard;
  unsigned char buf[4096];
  bool first = true;
  for (const Reply& reply : replies) {
    if (!first && reply.waits) {
      std::size_t got = 0;
      if (port->read(buf, sizeof buf, 1500, &got) != dsz::PortRead::kData) break;
      heard.append(reinterpret_cast<char*>(buf), got);
      // The rest of what it sent at once.
      while (port->read(buf, sizeof buf, 100, &got) == dsz::PortRead::kData)
        heard.append(reinterpret_cast<char*>(buf), got);
    } else if (!first) {
      std::size_t got = 0;
      while (port->read(buf, sizeof buf, reply.pause_ms, &got) == dsz::PortRead::kData)
        heard.append(reinterpret_cast<char*>(buf), got);
      heard.push_back('|');
    }
    first = false;
    port->write(reinterpret_cast<const unsigned char*>(reply.bytes.data()), reply.bytes.size());
  }
  std::size_t got = 0;
  while (port->read(buf, sizeof buf, 1000, &got) == dsz::PortRead::kData)
    heard.append(reinterpret_cast<char*>(buf), got);
  return heard;
}

}  // namespace xy_test

#endif  // VORNIX_TESTS_TRANSFER_UNIT_XY_HARNESS_H_
