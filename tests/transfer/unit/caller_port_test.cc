// The caller's port under dsz's own engine, on a socket pair: the telnet
// coding both ways, the gathering of writes, the ends it makes and the
// reasons it gives, and a caller that talks while it is sent to.

#include "transfer/caller_port.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "transfer/caller_line.h"
#include "transfer/stop_signals.h"

namespace {

using dsz::CallerLine;
using dsz::CallerPort;
using dsz::PortRead;
using dsz::RelayLimits;

// Runs a CallerPort on one end of a Unix socket pair while the test plays the caller on the other.
// Bytes from caller_sends come out of the port through read_all, and bytes given to write_text
// come back from caller_gets, once a flush or a waiting read has sent what the port gathered. The
// fixture holds both descriptors, with -1 for one that is closed. Table tests call SetUp and
// TearDown around every row, so each row gets a fresh pair and its own line and port.
class CallerPortTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(dsz::install_stop_signals()); }

  void SetUp() override {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    dsz_ = sv[0];
    caller_ = sv[1];
  }
  // Leaves both descriptors at -1, so the framework's own call after a table test's last row
  // closes nothing a second time.
  void TearDown() override {
    if (dsz_ >= 0) close(dsz_);
    dsz_ = -1;
    hang_up();
  }

  // Closing this end is what the port sees as a dropped line; bytes sent before it can still be
  // read from the other end.
  void hang_up() {
    if (caller_ >= 0) close(caller_);
    caller_ = -1;
  }

  void caller_sends(const std::string& bytes) {
    ASSERT_EQ(write(caller_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // What has reached the caller within `ms` of quiet.
  std::string caller_gets(int ms = 200) {
    std::string got;
    for (;;) {
      pollfd p{caller_, POLLIN, 0};
      // The wait starts anew after each chunk, so `ms` bounds the silence and not the whole call.
      // A caller that has hung up ends it sooner, through a read of 0.
      if (poll(&p, 1, ms) <= 0) return got;
      char buf[65536];
      const ssize_t n = read(caller_, buf, sizeof buf);
      if (n <= 0) return got;
      got.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Everything the port reads until it times out or ends.
  static std::string read_all(CallerPort* port, int timeout_ms, PortRead* last) {
    std::string got;
    unsigned char buf[4096];
    std::size_t n = 0;
    // Whatever is not kData stops the loop and stays in `last`, so a test can tell a line that is
    // merely quiet (kTimeout) from one that is over (kEnd).
    while ((*last = port->read(buf, sizeof buf, timeout_ms, &n)) == PortRead::kData) {
      got.append(reinterpret_cast<char*>(buf), n);
    }
    return got;
  }

  static bool write_text(CallerPort* port, const std::string& text) {
    return port->write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }

  int dsz_ = -1;
  int caller_ = -1;
};

std::string every_byte() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

TEST_F(CallerPortTest, TelnetCodingIsUndoneFromTheCallerAndAppliedTowardIt) {
  struct Case {
    const char* what;
    bool telnet;
    std::string from_caller, read;  // as sent by the caller, as the protocol reads it
    std::string written, to_caller;  // as the protocol writes it, as the caller gets it
  };
  // In the telnet row FF FF is read as one FF, CR NUL as a bare CR, and the option command FF FB
  // 01 vanishes: 11 bytes become 6. Toward the caller only the FF is doubled, so 4 bytes become 5
  // and CR LF stays as it is. The explicit lengths keep the NUL in the string, and the split
  // literals keep "b" and "d" out of the hex escapes.
  const Case cases[] = {
      {"telnet", true, std::string("a\xFF\xFF" "b\r\0c\xFF\xFB\x01" "d", 11), std::string("a\xFF" "b\rcd"),
       std::string("\xFF\x18\r\n", 4), std::string("\xFF\xFF\x18\r\n", 5)},
      {"raw", false, every_byte(), every_byte(), every_byte(), every_byte()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    CallerLine line(dsz_, dsz_, c.telnet);
    CallerPort port(&line, RelayLimits(), false, false);
    caller_sends(c.from_caller);
    PortRead last;
    EXPECT_EQ(read_all(&port, 200, &last), c.read);
    EXPECT_EQ(last, PortRead::kTimeout);
    ASSERT_TRUE(write_text(&port, c.written));
    ASSERT_TRUE(port.flush());
    EXPECT_EQ(caller_gets(), c.to_caller);
    TearDown();
  }
}

TEST_F(CallerPortTest, WritesGoOutOnceAnAnswerIsAwaited) {
  CallerLine line(dsz_, dsz_, false);
  CallerPort port(&line, RelayLimits(), true, false);
  ASSERT_TRUE(write_text(&port, "block 1"));
  EXPECT_EQ(caller_gets(100), "") << "a small write waits for more";
  unsigned char buf[16];
  std::size_t n = 0;
  // A timeout of 0 only looks for input and leaves the gathered bytes alone; the 50 ms read below
  // really waits, and so must send them first or the caller would have nothing to answer.
  EXPECT_EQ(port.read(buf, sizeof buf, 0, &n), PortRead::kTimeout);
  EXPECT_EQ(caller_gets(100), "") << "a look without waiting sends nothing";
  EXPECT_EQ(port.read(buf, sizeof buf, 50, &n), PortRead::kTimeout);
  EXPECT_EQ(caller_gets(), "block 1") << "waiting for the answer sent it";
}

TEST_F(CallerPortTest, EndsTheTransferAndSaysWhy) {
  struct Case {
    const char* what;
    bool send, streamed;
    std::string from_caller;
    bool hang_up;
    std::string read;  // what the protocol still reads first
    const char* reason;
  };
  const std::string cans(5, '\x18');
  // The CAN rows expect nothing to be read: even the "xy" ahead of the five CANs is not handed to
  // the protocol.
  const Case cases[] = {
      {"a silent caller", true, true, "", false, "", "nothing came or went for 1 second; transfer aborted"},
      {"the line drops", false, true, "", true, "", "the caller's line dropped; transfer aborted"},
      {"what came before the hang-up is read first", true, false, "\x06", true, "\x06",
       "the caller's line dropped; transfer aborted"},
      {"5 CAN in a ZModem send", true, true, "xy" + cans, false, "", "the caller cancelled the transfer"},
      {"5 CAN in a ZModem receive", false, true, cans, false, "", "the caller cancelled the transfer"},
  };
  RelayLimits limits;
  // Must stay well below the 5000 ms given to read_all, or the silent caller would show up as
  // kTimeout instead of kEnd.
  limits.idle_seconds = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    CallerLine line(dsz_, dsz_, false);
    CallerPort port(&line, limits, c.send, c.streamed);
    if (!c.from_caller.empty()) caller_sends(c.from_caller);
    if (c.hang_up) hang_up();
    PortRead last;
    EXPECT_EQ(read_all(&port, 5000, &last), c.read);
    EXPECT_EQ(last, PortRead::kEnd);
    EXPECT_EQ(port.end_reason(), c.reason);
    EXPECT_FALSE(write_text(&port, "more")) << "nothing is written once the port has ended";
    TearDown();
  }
}

TEST_F(CallerPortTest, CansInsideXModemBlocksAreData) {
  CallerLine line(dsz_, dsz_, false);
  CallerPort port(&line, RelayLimits(), false, false);
  // 0x01 opens an XModem block and 128 CANs fill it. With the streamed flag false, such a run must
  // reach the protocol whole and not count as a cancel.
  const std::string block = std::string(1, '\x01') + std::string(128, '\x18');
  caller_sends(block);
  PortRead last;
  EXPECT_EQ(read_all(&port, 200, &last), block);
  EXPECT_EQ(last, PortRead::kTimeout);
  EXPECT_EQ(port.end_reason(), "");
}

TEST_F(CallerPortTest, ACallerThatStopsReadingEndsAtTheIdleLimit) {
  RelayLimits limits;
  limits.idle_seconds = 1;
  CallerLine line(dsz_, dsz_, false);
  CallerPort port(&line, limits, true, true);
  const std::string piece(64 * 1024, 'z');
  bool ok = true;
  // Up to 256 pieces of 64 KiB make 16 MiB, far more than the socket pair is expected to buffer
  // with nobody reading, so some write has to wait, reach the one-second limit and fail.
  for (int i = 0; i < 256 && ok; ++i) ok = write_text(&port, piece);
  EXPECT_FALSE(ok);
  EXPECT_EQ(port.end_reason(), "nothing came or went for 1 second; transfer aborted");
}

// Both sides send a lot at once: the port reads the caller while it
// writes, so neither waits on the other for ever.
TEST_F(CallerPortTest, ACallerTalkingWhileItIsSentToNeverBlocksTheLine) {
  const std::string from_caller(512 << 10, 'c');
  const std::string to_caller(2 << 20, 'd');
  std::string caller_got;
  // The caller reads nothing until all its 512 KiB are taken, while the port has 2 MiB to write.
  // The write can finish only if the port takes in and keeps the caller's bytes meanwhile;
  // read_all collects them afterwards.
  std::thread caller([&] {
    caller_sends(from_caller);
    caller_got = caller_gets(1000);
  });
  CallerLine line(dsz_, dsz_, false);
  CallerPort port(&line, RelayLimits(), true, true);
  EXPECT_TRUE(write_text(&port, to_caller));
  EXPECT_TRUE(port.flush());
  PortRead last;
  const std::string got = read_all(&port, 500, &last);
  // The thread fills caller_got, so it must be joined before that string is compared.
  caller.join();
  // Comparing inside EXPECT_TRUE keeps a failure from printing the whole strings; the sizes are
  // enough.
  EXPECT_TRUE(got == from_caller) << got.size() << " bytes read";
  EXPECT_TRUE(caller_got == to_caller) << caller_got.size() << " bytes reached the caller";
}

}  // namespace
