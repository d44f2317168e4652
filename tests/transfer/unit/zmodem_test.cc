// ZModem, our sender against our receiver in memory: every size and
// byte value on every line kind, damage, stalls, a host that holds bytes
// back, cancels from either side, resume, refusal and hostile senders.

#include "transfer/zmodem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bytes_port.h"
#include "tests/support/memory_files.h"
#include "tests/support/memory_port.h"
#include "transfer/crc.h"
#include "transfer/zmodem_frames.h"

namespace {

using test_support::MemoryLine;
using test_support::MemorySink;
using test_support::MemorySource;

dsz::ZmodemOptions quick() {
  dsz::ZmodemOptions o;
  o.timeout_ms = 3000;
  o.reask_ms = 300;
  o.finish_ms = 300;
  return o;
}

class Moves : public dsz::Progress {
 public:
  void moved(std::uint64_t done, std::uint64_t total) override {
    if (done < last) went_back = true;
    last = done;
    last_total = total;
  }
  std::uint64_t last = 0;
  std::uint64_t last_total = 0;
  bool went_back = false;
};

// The offer of `data` as "file.bin".
dsz::OfferedFile offer_of(const std::string& data) { return test_support::offered("file.bin", data.size()); }

struct Outcome {
  bool sent = false;
  std::string send_reason;
  bool received = false;
  std::string receive_reason;
};

// Runs our sender on `line.a()` and our receiver on `line.b()`; each end
// hangs up when its side is done, so a side left waiting sees the end.
// The sender reads `data`, through `source` when one is given.
Outcome run(MemoryLine* line, const std::string& data, MemorySink* sink, const dsz::ZmodemOptions& send_opts,
            const dsz::ZmodemOptions& receive_opts, dsz::Progress* progress = nullptr,
            dsz::SendSource* source = nullptr) {
  Outcome out;
  MemorySource memory(data);
  if (source == nullptr) source = &memory;
  const dsz::OfferedFile file = offer_of(data);
  std::thread sender([&] {
    out.sent = dsz::zmodem_send(line->a(), source, file, send_opts, nullptr, &out.send_reason);
    line->hang_up_a();
  });
  out.received = dsz::zmodem_receive(line->b(), sink, receive_opts, progress, &out.receive_reason);
  line->hang_up_b();
  sender.join();
  return out;
}

std::string every_byte(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 256);
  return s;
}

// Runs of the bytes ZModem treats specially.
std::string hard_runs(std::size_t n) {
  static const std::string kPieces[] = {std::string(9, '\x18'), "\x11\x13\x91\x93\x11", std::string(6, '\xff'),
                                        std::string("\r\0\r\0", 4), "@\r@\r\xc0\x8d", "\x10\x90\x7f\x8a\x0a\x0d",
                                        "**\x18" "B01", "OO"};
  std::string s;
  for (std::size_t i = 0; s.size() < n; ++i) s += kPieces[i % 8];
  s.resize(n);
  return s;
}

std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// A line that flips bits of the byte at `at` of the stream, and of every
// `period` bytes after it where `period` is not 0.
test_support::Damage flipped_at(std::uint64_t at, std::uint64_t period = 0) {
  return [at, period](const std::string& piece, std::uint64_t offset) {
    std::string out = piece;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::uint64_t where = offset + i;
      if (where == at || (period != 0 && where % period == at)) out[i] = static_cast<char>(out[i] ^ 0x24);
    }
    return out;
  };
}

struct LineKind {
  const char* name;
  dsz::LineEscapes sender;
  dsz::LineEscapes receiver;
  test_support::Damage damage;  // what the line does to the sender's bytes
};

// A host that turns LF into CR LF on the way to the caller.
std::string lf_to_crlf(const std::string& piece, std::uint64_t) {
  std::string out;
  for (char c : piece) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

std::vector<LineKind> line_kinds() {
  dsz::LineEscapes hosted;
  hosted.hosted = true;
  dsz::LineEscapes unsafe;
  unsafe.controls_unsafe = true;
  dsz::LineEscapes no_ff;
  no_ff.ff_unsafe = true;
  // 0xFF and the byte after it lost, as a telnet client takes them for
  // a command when the host forgot to double 0xFF.
  auto eats_ff = [](const std::string& piece, std::uint64_t) {
    std::string out;
    for (std::size_t i = 0; i < piece.size(); ++i) {
      if (piece[i] == '\xff') {
        ++i;
      } else {
        out.push_back(piece[i]);
      }
    }
    return out;
  };
  return {{"raw", {}, {}, nullptr},
          {"hosted, LF turned into CR LF", hosted, {}, lf_to_crlf},
          {"controls unsafe both ways", unsafe, unsafe, nullptr},
          {"0xFF not kept", no_ff, {}, eats_ff}};
}

TEST(Zmodem, EverySizeAndByteOnEveryLineKind) {
  const std::size_t sizes[] = {0, 1, 127, 128, 1023, 1024, 1025, 70000};
  for (const LineKind& kind : line_kinds()) {
    for (std::size_t size : sizes) {
      for (int payload = 0; payload < 3; ++payload) {
        const std::string data = payload == 0   ? every_byte(size)
                                 : payload == 1 ? hard_runs(size)
                                                : random_bytes(size, static_cast<unsigned>(size));
        MemoryLine line;
        if (kind.damage) line.damage_a_to_b(kind.damage);
        MemorySink sink;
        Moves moves;
        dsz::ZmodemOptions s = quick(), r = quick();
        s.line = kind.sender;
        r.line = kind.receiver;
        const Outcome o = run(&line, data, &sink, s, r, &moves);
        const std::string where = std::string(kind.name) + ", " + std::to_string(size) + " bytes, payload " +
                                  std::to_string(payload);
        EXPECT_TRUE(o.sent) << where << ": " << o.send_reason;
        EXPECT_TRUE(o.received) << where << ": " << o.receive_reason;
        EXPECT_TRUE(sink.data() == data) << where;
        EXPECT_EQ(moves.last, size) << where;
        EXPECT_FALSE(moves.went_back) << where;
        ASSERT_EQ(sink.offers().size(), 1u) << where;
        EXPECT_EQ(sink.offers()[0].name, "file.bin");
        EXPECT_EQ(sink.offers()[0].size, size);
        EXPECT_EQ(sink.offers()[0].mtime, 1700000000);
        EXPECT_EQ(sink.offers()[0].mode, 0644u);
      }
    }
  }
}

TEST(Zmodem, SeveralMebibytesWholeAndNoMoreOnTheLineThanNeeded) {
  const std::string data = random_bytes(5 * 1024 * 1024 + 17, 5);
  MemoryLine line;
  MemorySink sink;
  const Outcome o = run(&line, data, &sink, quick(), quick());
  EXPECT_TRUE(o.sent) << o.send_reason;
  EXPECT_TRUE(o.received) << o.receive_reason;
  EXPECT_TRUE(sink.data() == data);
  // Random bytes: the protocol's minimum escapes 5 of 256 values, about 2 %.
  EXPECT_LT(line.written_by_a().size(), data.size() + data.size() / 25);
}

// A sender slower than its receiver (a small ARM board's, say) hears the
// receiver's ZACKs to its ZCRCQs while it still streams: they only say the
// receiver keeps up, so the one frame goes on to the file's end (a
// receiver such as zmodem.js takes no new ZDATA frame after a frame end).
TEST(Zmodem, ASlowSenderStreamsOnThroughTheReceiversAcknowledgements) {
  class SlowSource : public MemorySource {
   public:
    using MemorySource::MemorySource;
    bool read_at(std::uint64_t offset, unsigned char* buf, std::size_t n, std::size_t* got,
                 std::string* reason) override {
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      return MemorySource::read_at(offset, buf, n, got, reason);
    }
  };
  const std::string data = random_bytes(1024 * 1024 + 3, 9);
  SlowSource slow(data);
  MemoryLine line;
  MemorySink sink;
  const Outcome o = run(&line, data, &sink, quick(), quick(), nullptr, &slow);
  EXPECT_TRUE(o.sent) << o.send_reason;
  EXPECT_TRUE(o.received) << o.receive_reason;
  EXPECT_TRUE(sink.data() == data);
  // ZDLE 'h' (ZCRCE) ends a frame; data never makes those two bytes.
  const std::string& sent = line.written_by_a();
  std::size_t frame_ends = 0;
  for (std::size_t at = sent.find("\x18h"); at != std::string::npos; at = sent.find("\x18h", at + 2)) {
    ++frame_ends;
  }
  EXPECT_EQ(frame_ends, 1u);
}

// A line that damages one byte in every 64 KiB, and one that stalls:
// the receiver asks again (ZRPOS) and the file comes whole.
TEST(Zmodem, RecoversFromDamageAndStalls) {
  const std::string data = random_bytes(1024 * 1024, 9);
  struct Case {
    const char* what;
    bool damage;
    int stall_ms;
  };
  for (const Case& c : {Case{"one byte in 64 KiB flipped", true, 0}, Case{"a stall", false, 1500}}) {
    MemoryLine line;
    if (c.damage) {
      line.damage_a_to_b(flipped_at(40000, 65536));
    }
    if (c.stall_ms) line.stall_a_to_b(300000, c.stall_ms);
    MemorySink sink;
    const Outcome o = run(&line, data, &sink, quick(), quick());
    EXPECT_TRUE(o.sent) << c.what << ": " << o.send_reason;
    EXPECT_TRUE(o.received) << c.what << ": " << o.receive_reason;
    EXPECT_TRUE(sink.data() == data) << c.what;
  }
}

// The data bytes of each subpacket of the ZDATA frames in a sender's
// stream: a ZDLE before 'h' to 'k' ends one (escaped bytes are ZDLE and
// 0x40-0x5F, 0xC0-0xDF, 'l' or 'm').
std::vector<std::size_t> subpacket_lengths(const std::string& sent) {
  std::vector<std::size_t> lengths;
  const std::string zdata = "*\x18" "C\x0a";
  std::size_t at = sent.find(zdata);
  if (at == std::string::npos) return lengths;
  at += zdata.size() + 8;  // the header's position and CRC (no escapes here)
  std::size_t n = 0;
  int crc_left = 0;
  for (; at < sent.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(sent[at]);
    if (c != 0x18) {
      if (crc_left > 0) {
        --crc_left;
      } else {
        ++n;
      }
      continue;
    }
    const unsigned char next = at + 1 < sent.size() ? static_cast<unsigned char>(sent[at + 1]) : 0;
    ++at;
    if (next >= 'h' && next <= 'k' && crc_left == 0) {
      lengths.push_back(n);
      n = 0;
      crc_left = 4;
      // ZCRCE and ZCRCW end the frame: find the next ZDATA.
      if (next == 'h' || next == 'k') {
        const std::size_t more = sent.find(zdata, at);
        if (more == std::string::npos) break;
        at = more + zdata.size() + 8 - 1;
        crc_left = 0;
      }
    } else if (crc_left > 0) {
      --crc_left;
    } else {
      ++n;
    }
  }
  return lengths;
}

// Subpackets start at 1 KiB and double to 8 KiB, as Synchronet's sender
// sends them; after an error the rest of the file goes 1 KiB at a time,
// for a receiver that could not take the longer ones.
TEST(Zmodem, SubpacketsGrowUntilAnError) {
  const std::string data = random_bytes(300000, 14);
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged at 150000" : "clean");
    MemoryLine line;
    if (damaged) {
      line.damage_a_to_b(flipped_at(150000));
    }
    MemorySink sink;
    const Outcome o = run(&line, data, &sink, quick(), quick());
    EXPECT_TRUE(o.sent) << o.send_reason;
    EXPECT_TRUE(o.received) << o.receive_reason;
    EXPECT_TRUE(sink.data() == data);
    const std::vector<std::size_t> lengths = subpacket_lengths(line.written_by_a());
    ASSERT_GT(lengths.size(), 6u);
    EXPECT_EQ(lengths[0], 1024u);
    EXPECT_EQ(lengths[1], 2048u);
    EXPECT_EQ(lengths[2], 4096u);
    EXPECT_EQ(lengths[3], 8192u);
    // The tail: every subpacket but the last (and the empty ones closing
    // a frame) is 8 KiB, or 1 KiB after the error.
    const std::size_t tail = damaged ? 1024u : 8192u;
    for (std::size_t i = lengths.size() - 6; i + 1 < lengths.size(); ++i) {
      if (lengths[i] != 0) {
        EXPECT_EQ(lengths[i], tail) << "subpacket " << i;
      }
    }
  }
}

// A host that hands on at most 8 KiB of a piece at once and holds the
// rest until the sender writes again (Mystic, measured): the receiver's
// early ZRPOS frees the held bytes long before the sender's own time-out.
class HoldingPort : public dsz::LinePort {
 public:
  explicit HoldingPort(dsz::LinePort* port) : port_(port) {}
  dsz::PortRead read(unsigned char* buf, std::size_t max, int timeout_ms, std::size_t* got) override {
    return port_->read(buf, max, timeout_ms, got);
  }
  bool write(const unsigned char* data, std::size_t n) override {
    std::string pass = held_;
    const std::size_t now = std::min<std::size_t>(n, 8192);
    pass.append(reinterpret_cast<const char*>(data), now);
    held_.assign(reinterpret_cast<const char*>(data) + now, n - now);
    return port_->write(reinterpret_cast<const unsigned char*>(pass.data()), pass.size());
  }
  std::string end_reason() const override { return port_->end_reason(); }

 private:
  dsz::LinePort* port_;
  std::string held_;
};

TEST(Zmodem, ReceiverAsksAgainWhenAHostHoldsBytesBack) {
  const std::string data = random_bytes(120 * 1000, 3);
  MemoryLine line;
  HoldingPort host(line.a());
  MemorySource source(data);
  const dsz::OfferedFile file = offer_of(data);
  dsz::ZmodemOptions s;  // the sender's own time-out: 10 s
  bool sent = false;
  std::string send_reason, receive_reason;
  const auto start = std::chrono::steady_clock::now();
  std::thread sender([&] {
    sent = dsz::zmodem_send(&host, &source, file, s, nullptr, &send_reason);
    line.hang_up_a();
  });
  MemorySink sink;
  dsz::ZmodemOptions r = quick();
  r.reask_ms = 200;
  const bool received = dsz::zmodem_receive(line.b(), &sink, r, nullptr, &receive_reason);
  const auto took = std::chrono::steady_clock::now() - start;
  line.hang_up_b();
  sender.join();
  EXPECT_TRUE(received) << receive_reason;
  EXPECT_TRUE(sink.data() == data);
  // Without the early asking the sender's 10 s wait would come first.
  EXPECT_LT(took, std::chrono::seconds(8));
}

// The other side's five CANs end the transfer at every stage; the side
// cancelled says so and neither hangs.
TEST(Zmodem, CancelFromEitherSideAtSeveralPoints) {
  const std::string data = random_bytes(600 * 1024, 4);
  const std::string cans(10, '\x18');
  struct Case {
    const char* what;
    bool by_receiver;
    std::uint64_t at;  // bytes that side has written first
  };
  const Case cases[] = {
      {"receiver, at once", true, 0},
      {"receiver, after its ZRINIT", true, 21},
      {"receiver, mid-file", true, 60},
      {"sender, at once", false, 0},
      {"sender, after its offer", false, 60},
      {"sender, mid-file", false, 300000},
  };
  for (const Case& c : cases) {
    MemoryLine line;
    const std::uint64_t at = c.at;
    auto inject = [at, cans](const std::string& piece, std::uint64_t offset) {
      if (offset + piece.size() < at || offset > at) return offset > at ? std::string() : piece;
      const std::size_t cut = static_cast<std::size_t>(at - offset);
      return piece.substr(0, cut) + cans;
    };
    if (c.by_receiver)
      line.damage_b_to_a(inject);
    else
      line.damage_a_to_b(inject);
    MemorySink sink;
    const auto start = std::chrono::steady_clock::now();
    const Outcome o = run(&line, data, &sink, quick(), quick());
    EXPECT_FALSE(o.sent) << c.what;
    EXPECT_FALSE(o.received) << c.what;
    const std::string& cancelled = c.by_receiver ? o.send_reason : o.receive_reason;
    EXPECT_NE(cancelled.find("cancelled"), std::string::npos) << c.what << ": " << cancelled;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.what;
  }
}

// The receiver holds part of the file: it asks from there, the sender
// sends only the rest, and the result is the whole file.
TEST(Zmodem, ResumesWhereTheReceiverBrokeOff) {
  const std::string data = random_bytes(400 * 1000, 6);
  for (std::size_t held : {std::size_t{1}, std::size_t{123457}, data.size() - 1, data.size()}) {
    MemoryLine line;
    MemorySink sink(data.substr(0, held));
    const Outcome o = run(&line, data, &sink, quick(), quick());
    EXPECT_TRUE(o.sent) << held << ": " << o.send_reason;
    EXPECT_TRUE(o.received) << held << ": " << o.receive_reason;
    EXPECT_TRUE(sink.data() == data) << held;
    EXPECT_LT(line.written_by_a().size(), data.size() - held + data.size() / 25 + 400) << held;
  }
}

TEST(Zmodem, RefusedFileIsSkipped) {
  MemoryLine line;
  MemorySink sink;
  sink.refuse("the name is taken");
  const Outcome o = run(&line, "some data", &sink, quick(), quick());
  EXPECT_FALSE(o.sent);
  EXPECT_EQ(o.send_reason, "skipped");
  EXPECT_FALSE(o.received);
  EXPECT_EQ(o.receive_reason, "the name is taken");
  EXPECT_EQ(sink.data(), "");
}

// Bytes a hostile sender might write, as our own frame writer makes them.
struct Script {
  dsz::ZdleEncoder enc;
  std::string bytes;
  Script& hex(unsigned char type, std::uint32_t pos = 0) {
    dsz::put_hex_header(dsz::ZHeader::at(type, pos), &bytes);
    return *this;
  }
  Script& bin(unsigned char type, std::uint32_t pos = 0) {
    dsz::put_binary_header(dsz::ZHeader::at(type, pos), true, &enc, &bytes);
    return *this;
  }
  Script& data(const std::string& d, unsigned char end) {
    dsz::put_subpacket(reinterpret_cast<const unsigned char*>(d.data()), d.size(), end, true, &enc, &bytes);
    return *this;
  }
  Script& raw(const std::string& d) {
    bytes += d;
    return *this;
  }
};

TEST(Zmodem, HostileSendersNeverCrashTheReceiver) {
  const std::string offer_of_path = std::string("../../etc/passwd\0" "5 0 100644", 27) + '\0';
  const std::string offer_huge = std::string("big\0" "99999999999999999999999999 77777777777777777777777", 55) + '\0';
  struct Case {
    const char* what;
    std::string bytes;
    bool whole;              // the receiver reports the file whole
    std::string name;        // the offer's name the sink saw ("": none)
    std::string answer;      // a header the receiver must have sent
  };
  dsz::ZHeader compl_header = dsz::ZHeader::at(dsz::kZCompl, 1);
  std::string compl_hex;
  dsz::put_hex_header(compl_header, &compl_hex);
  std::string freecnt_hex;
  dsz::put_hex_header(dsz::ZHeader::at(dsz::kZAck, 0xFFFFFFFFu), &freecnt_hex);
  const Case cases[] = {
      {"a name with a path, passed as given",
       Script().hex(dsz::kZRqInit).bin(dsz::kZFile).data(offer_of_path, dsz::kZCrcW).bin(dsz::kZData)
           .data("hello", dsz::kZCrcE).bin(dsz::kZEof, 5).hex(dsz::kZFin).raw("OO").bytes,
       true, "../../etc/passwd", ""},
      {"a huge size",
       Script().bin(dsz::kZFile).data(offer_huge, dsz::kZCrcW).bin(dsz::kZData).data("x", dsz::kZCrcE)
           .bin(dsz::kZEof, 1).hex(dsz::kZFin).bytes,
       true, "big", ""},
      {"an endless subpacket",
       Script().bin(dsz::kZFile).data(std::string("f\0" "1", 3), dsz::kZCrcW).bin(dsz::kZData)
           .raw(std::string(3 << 20, 'a')).bytes,
       false, "f", ""},
      {"data past the end of what was asked",
       Script().bin(dsz::kZFile).data(std::string("f\0" "1", 3), dsz::kZCrcW).bin(dsz::kZData, 900)
           .data("late", dsz::kZCrcE).bin(dsz::kZEof, 904).bytes,
       false, "f", ""},
      {"a command, refused",
       Script().hex(dsz::kZRqInit, 18u << 24).bin(dsz::kZCommand).data(std::string("!rm -rf /\0", 10), dsz::kZCrcW)
           .bytes,
       false, "", compl_hex},
      {"a free-space question", Script().hex(dsz::kZFreeCnt).bytes, false, "", freecnt_hex},
      {"garbage", random_bytes(2 << 20, 8), false, "", ""},
  };
  for (const Case& c : cases) {
    test_support::BytesPort port(c.bytes, 4096, true);
    MemorySink sink;
    dsz::ZmodemOptions r = quick();
    r.timeout_ms = 300;
    r.reask_ms = 100;
    std::string reason;
    const bool whole = dsz::zmodem_receive(&port, &sink, r, nullptr, &reason);
    EXPECT_EQ(whole, c.whole) << c.what << ": " << reason;
    if (!c.name.empty()) {
      ASSERT_EQ(sink.offers().size(), 1u) << c.what;
      EXPECT_EQ(sink.offers()[0].name, c.name) << c.what;
    } else {
      EXPECT_TRUE(sink.offers().empty()) << c.what;
    }
    if (!c.answer.empty()) {
      EXPECT_NE(port.written().find(c.answer), std::string::npos) << c.what;
    }
    EXPECT_TRUE(c.whole || sink.data().size() <= 1) << c.what;
  }
}

}  // namespace

namespace {

// A sender as a widely used terminal's ZModem behaves, measured: once
// the receiver asks for ESCCTL it drops every unescaped control byte it
// reads (the ZDLE of every header and the CR, 0x8A and XON that end
// them included), and it leaves 0x8D bare in its data even then.
class TouchySender {
 public:
  explicit TouchySender(dsz::LinePort* port) : port_(port) {}

  bool run(const std::string& data) {
    write("rz\r" + hex(dsz::ZHeader::at(dsz::kZRqInit, 0)));
    dsz::ZHeader h;
    if (!wait_for(dsz::kZRInit, &h)) return false;
    escctl_ = (h.zf0() & dsz::kEscCtl) != 0;
    write(binary(dsz::ZHeader::at(dsz::kZFile, 0)) +
          subpacket(std::string("up.bin\0", 7) + std::to_string(data.size()) + std::string(1, '\0'), dsz::kZCrcW));
    if (!wait_for(dsz::kZRPos, &h)) return false;
    std::string out = binary(dsz::ZHeader::at(dsz::kZData, h.pos()));
    for (std::size_t at = h.pos(); at < data.size() || at == h.pos(); at += 1024) {
      const std::string piece = data.substr(std::min(at, data.size()), 1024);
      out += subpacket(piece, at + 1024 >= data.size() ? dsz::kZCrcE : dsz::kZCrcG);
      if (at + 1024 >= data.size()) break;
    }
    write(out + binary(dsz::ZHeader::at(dsz::kZEof, static_cast<std::uint32_t>(data.size()))));
    if (!wait_for(dsz::kZRInit, &h)) return false;
    write(hex(dsz::ZHeader::at(dsz::kZFin, 0)));
    if (!wait_for(dsz::kZFin, &h)) return false;
    write("OO");
    return true;
  }

 private:
  static std::string hex(const dsz::ZHeader& h) {
    std::string s;
    dsz::put_hex_header(h, &s);
    return s;
  }
  std::string escape(const std::string& raw) const {
    std::string s;
    for (char ch : raw) {
      const unsigned char c = static_cast<unsigned char>(ch);
      const unsigned low = c & 0x7F;
      const bool minimum = c == 0x18 || low == 0x10 || low == 0x11 || low == 0x13;
      if (minimum || (escctl_ && (c & 0x60) == 0 && c != 0x8D)) {
        s.push_back('\x18');
        s.push_back(static_cast<char>(c ^ 0x40));
      } else {
        s.push_back(ch);
      }
    }
    return s;
  }
  static std::string crc32_bytes(const std::string& s) {
    const std::uint32_t crc = dsz::crc32(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(crc >> (8 * i)));
    return out;
  }
  std::string binary(const dsz::ZHeader& h) const {
    std::string raw(1, static_cast<char>(h.type));
    raw.append(reinterpret_cast<const char*>(h.b), 4);
    return "*\x18" "C" + escape(raw + crc32_bytes(raw));
  }
  std::string subpacket(const std::string& data, unsigned char end) const {
    return escape(data) + '\x18' + static_cast<char>(end) + escape(crc32_bytes(data + static_cast<char>(end)));
  }
  void write(const std::string& s) { port_->write(reinterpret_cast<const unsigned char*>(s.data()), s.size()); }

  // Looks for "**" ZDLE 'B' and 14 hex digits among the bytes it keeps.
  bool wait_for(unsigned char type, dsz::ZHeader* h) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < give_up) {
      unsigned char buf[512];
      std::size_t got = 0;
      if (port_->read(buf, sizeof buf, 100, &got) == dsz::PortRead::kEnd) return false;
      for (std::size_t i = 0; i < got; ++i) {
        if (escctl_ && (buf[i] & 0x60) == 0) continue;
        kept_.push_back(static_cast<char>(buf[i]));
      }
      std::size_t at;
      while ((at = kept_.find("**\x18" "B")) != std::string::npos && kept_.size() >= at + 18) {
        const std::string digits = kept_.substr(at + 4, 14);
        kept_.erase(0, at + 18);
        unsigned char raw[7];
        for (int k = 0; k < 7; ++k) raw[k] = static_cast<unsigned char>(std::stoi(digits.substr(2 * k, 2), nullptr, 16));
        h->type = raw[0];
        std::copy(raw + 1, raw + 5, h->b);
        if (h->type == type) return true;
      }
    }
    return false;
  }

  dsz::LinePort* port_;
  bool escctl_ = false;
  std::string kept_;
};

// On a telnet line whose client agreed to BINARY the receiver does not
// ask for ESCCTL, so this sender's upload works; where the line makes
// the receiver ask, the same sender never gets going.
TEST(Zmodem, ReceiverAsksForEscctlOnlyWhereTheLineNeedsIt) {
  std::string data = hard_runs(5000);
  for (int i = 0; i < 64; ++i) data += "\x8d\x8a\r\n\x01";
  for (bool controls_unsafe : {false, true}) {
    MemoryLine line;
    bool sent = false;
    std::thread sender([&] {
      TouchySender touchy(line.a());
      sent = touchy.run(data);
      line.hang_up_a();
    });
    MemorySink sink;
    dsz::ZmodemOptions r = quick();
    r.timeout_ms = 1000;
    r.line.controls_unsafe = controls_unsafe;
    std::string reason;
    const bool received = dsz::zmodem_receive(line.b(), &sink, r, nullptr, &reason);
    line.hang_up_b();
    sender.join();
    EXPECT_EQ(received, !controls_unsafe) << reason;
    EXPECT_EQ(sent, !controls_unsafe);
    if (!controls_unsafe) {
      EXPECT_TRUE(sink.data() == data);
    }
  }
}

}  // namespace

namespace {

std::string hex_of(const dsz::ZHeader& h) {
  std::string s;
  dsz::put_hex_header(h, &s);
  return s;
}

std::string binary_of(const dsz::ZHeader& h) {
  dsz::ZdleEncoder enc;
  std::string s;
  dsz::put_binary_header(h, true, &enc, &s);
  return s;
}

// Our sender against a receiver's answers written out in advance.
TEST(Zmodem, SenderAnswersWhatTheReceiverAsks) {
  const std::string data = random_bytes(3000, 2);
  dsz::ZHeader zrinit = dsz::ZHeader::flags(dsz::kZRInit, dsz::kCanFdx | dsz::kCanOvio | dsz::kCanFc32);
  dsz::ZHeader challenge = dsz::ZHeader::at(dsz::kZChallenge, 0x5EED1234u);
  const std::uint32_t crc_of_100 = dsz::crc32(reinterpret_cast<const unsigned char*>(data.data()), 100);
  struct Case {
    const char* what;
    std::string answers;
    bool result;
    std::string reason;
    std::string sent;  // what the sender must have written
  };
  const Case cases[] = {
      {"a challenge, echoed", hex_of(challenge) + hex_of(zrinit) + hex_of(dsz::ZHeader::at(dsz::kZSkip, 0)), false,
       "skipped", hex_of(dsz::ZHeader::at(dsz::kZAck, 0x5EED1234u))},
      {"a CRC of the first bytes",
       hex_of(zrinit) + hex_of(dsz::ZHeader::at(dsz::kZCrc, 100)) + hex_of(dsz::ZHeader::at(dsz::kZSkip, 0)), false,
       "skipped", hex_of(dsz::ZHeader::at(dsz::kZCrc, crc_of_100))},
      {"a place past the end, taken as the end",
       hex_of(zrinit) + hex_of(dsz::ZHeader::at(dsz::kZRPos, 999999)), false, "the line dropped",
       binary_of(dsz::ZHeader::at(dsz::kZData, 3000))},
      {"a resume", hex_of(zrinit) + hex_of(dsz::ZHeader::at(dsz::kZRPos, 2990)), false, "the line dropped",
       binary_of(dsz::ZHeader::at(dsz::kZData, 2990))},
      {"an abort", hex_of(zrinit) + hex_of(dsz::ZHeader::at(dsz::kZAbort, 0)), false,
       "the receiver ended the session", ""},
      {"the receiver's cancel", hex_of(zrinit) + std::string(8, '\x18'), false, "cancelled by the other side", ""},
  };
  for (const Case& c : cases) {
    test_support::BytesPort port(c.answers, 0, true);
    MemorySource source(data);
    std::string reason;
    EXPECT_EQ(dsz::zmodem_send(&port, &source, offer_of(data), quick(), nullptr, &reason), c.result) << c.what;
    EXPECT_EQ(reason, c.reason) << c.what;
    if (!c.sent.empty()) {
      EXPECT_NE(port.written().find(c.sent), std::string::npos) << c.what;
    }
  }
}

// A receiver that gives a buffer size gets segments of at most that
// much, each ending in ZCRCW and acknowledged before the next.
TEST(Zmodem, SegmentsForAReceiverWithABuffer) {
  const std::string data = random_bytes(50000, 12);
  MemoryLine line;
  const std::string ours = hex_of(dsz::ZHeader::flags(dsz::kZRInit, dsz::kCanFdx | dsz::kCanOvio | dsz::kCanFc32));
  dsz::ZHeader buffered = dsz::ZHeader::flags(dsz::kZRInit, dsz::kCanFdx | dsz::kCanOvio | dsz::kCanFc32);
  buffered.b[1] = 0x10;  // 4096 bytes
  const std::string theirs = hex_of(buffered);
  line.damage_b_to_a([ours, theirs](const std::string& piece, std::uint64_t) {
    std::string out = piece;
    for (std::size_t at; (at = out.find(ours)) != std::string::npos;) out.replace(at, ours.size(), theirs);
    return out;
  });
  MemorySink sink;
  const Outcome o = run(&line, data, &sink, quick(), quick());
  EXPECT_TRUE(o.sent) << o.send_reason;
  EXPECT_TRUE(o.received) << o.receive_reason;
  EXPECT_TRUE(sink.data() == data);
  // Each segment: a ZDATA header, at most 4096 bytes, ZCRCW (or ZCRCE).
  const std::string sent = line.written_by_a();
  const std::string zdata = "*\x18" "C\x0a";
  std::size_t frames = 0;
  for (std::size_t at = sent.find(zdata); at != std::string::npos; at = sent.find(zdata, at + 1)) ++frames;
  EXPECT_GE(frames, data.size() / 4096);
}

}  // namespace
