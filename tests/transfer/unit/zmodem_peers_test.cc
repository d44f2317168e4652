// Our ZModem against programs we did not write: lrzsz's sz and rz, and
// zmodem.js under node, each in both roles over a socket pair, every
// file checked byte for byte.

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/fd_port.h"
#include "tests/support/files.h"
#include "tests/support/lrzsz_relay.h"
#include "tests/support/memory_files.h"
#include "tests/support/peer_run.h"
#include "tests/support/temp_dir.h"
#include "transfer/zmodem.h"

namespace {

using test_support::MemorySink;

dsz::ZmodemOptions quick() {
  dsz::ZmodemOptions o;
  o.timeout_ms = 5000;
  o.finish_ms = 500;
  return o;
}

// Every byte value, then runs of the bytes ZModem treats specially, then
// pseudo-random bytes.
std::string payload(std::size_t n) {
  static const std::string kRuns = std::string(9, '\x18') + "\x11\x13\x91\x93" + std::string(6, '\xff') +
                                   std::string("\r\0\r\0", 4) + "@\r@\r\xc0\x8d\x10\x90\x7f\x0a";
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  s += kRuns;
  std::mt19937 rng(static_cast<unsigned>(n));
  while (s.size() < n) s.push_back(static_cast<char>(rng()));
  s.resize(n);
  return s;
}

const std::size_t kSizes[] = {0, 1, 127, 128, 1023, 1024, 1025, 3 * 1024 * 1024 + 5};

using test_support::PeerRun;

// Our sender against `argv`, the receiver.
PeerRun send_to(const std::vector<std::string>& argv, const std::string& dir, const std::string& data,
                const dsz::ZmodemOptions& options, const support::RelayOptions& relay = {}) {
  test_support::MemorySource source(data);
  const dsz::OfferedFile file = test_support::offered("file.bin", data.size());
  return test_support::run_beside(
      argv, dir,
      [&](dsz::LinePort* port, std::string* reason) {
        return dsz::zmodem_send(port, &source, file, options, nullptr, reason);
      },
      relay);
}

// `argv`, the sender, against our receiver.
PeerRun receive_from(const std::vector<std::string>& argv, const std::string& dir, MemorySink* sink,
                     const dsz::ZmodemOptions& options) {
  return test_support::run_beside(argv, dir, [&](dsz::LinePort* port, std::string* reason) {
    return dsz::zmodem_receive(port, sink, options, nullptr, reason);
  });
}

class ZmodemLrzsz : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::lrzsz_installed()) GTEST_SKIP() << "lrzsz is not installed";
  }
};

// Our sender to rz, plain, with every control byte asked escaped (-e),
// resuming a part it holds (-r, which rounds down to 1 KiB), on a hosted
// line that turns LF into CR LF, and escaping every control byte itself.
TEST_F(ZmodemLrzsz, OurSenderToRz) {
  struct Variant {
    const char* what;
    std::vector<std::string> argv;
    bool resume;
    bool hosted;
    bool controls_unsafe;  // our side escapes every control byte and says so (ZSINIT)
  };
  const Variant variants[] = {
      {"rz", {"rz", "-q"}, false, false, false},
      {"rz -e", {"rz", "-q", "-e"}, false, false, false},
      {"rz -r", {"rz", "-q", "-r"}, true, false, false},
      {"rz, LF to CR LF", {"rz", "-q"}, false, true, false},
      {"rz, controls unsafe", {"rz", "-q"}, false, false, true},
  };
  for (const Variant& v : variants) {
    for (std::size_t size : kSizes) {
      if (v.resume && size == 0) continue;
      const std::string data = payload(size);
      support::TempDir dir;
      if (v.resume) support::write_file(dir.file("file.bin"), data.substr(0, size / 2 + 700));
      dsz::ZmodemOptions options = quick();
      options.line.hosted = v.hosted;
      options.line.controls_unsafe = v.controls_unsafe;
      support::RelayOptions relay;
      relay.lf_to_crlf = v.hosted;
      const PeerRun run = send_to(v.argv, dir.path(), data, options, relay);
      const std::string where = std::string(v.what) + ", " + std::to_string(size) + " bytes";
      EXPECT_TRUE(run.ok) << where << ": " << run.reason << " / " << run.log;
      EXPECT_EQ(run.status, 0) << where << ": " << run.log;
      EXPECT_TRUE(support::read_file(dir.file("file.bin"), "(missing)") == data) << where;
    }
  }
}

// sz to our receiver: plain, escaping every control byte (-e), 8 KiB
// subpackets (-8), and resuming (-r) to a part our side holds.
TEST_F(ZmodemLrzsz, SzToOurReceiver) {
  struct Variant {
    const char* what;
    std::vector<std::string> options;
    bool resume;
  };
  const Variant variants[] = {
      {"sz -b", {"-b"}, false},
      {"sz -b -e", {"-b", "-e"}, false},
      {"sz -b -8", {"-b", "-8"}, false},
      {"sz -b -r", {"-b", "-r"}, true},
  };
  for (const Variant& v : variants) {
    for (std::size_t size : kSizes) {
      const std::string data = payload(size);
      support::TempDir dir;
      support::write_file(dir.file("file.bin"), data);
      std::vector<std::string> argv = {"sz", "-q"};
      argv.insert(argv.end(), v.options.begin(), v.options.end());
      argv.push_back("file.bin");
      MemorySink sink(v.resume ? data.substr(0, size / 2 + 3) : "");
      const PeerRun run = receive_from(argv, dir.path(), &sink, quick());
      const std::string where = std::string(v.what) + ", " + std::to_string(size) + " bytes";
      EXPECT_TRUE(run.ok) << where << ": " << run.reason << " / " << run.log;
      EXPECT_EQ(run.status, 0) << where << ": " << run.log;
      EXPECT_TRUE(sink.data() == data) << where;
      ASSERT_EQ(sink.offers().size(), 1u) << where;
      EXPECT_EQ(sink.offers()[0].name, "file.bin");
    }
  }
}

// A batch of two: the first is taken, the second skipped.
TEST_F(ZmodemLrzsz, SecondFileOfABatchIsSkipped) {
  support::TempDir dir;
  const std::string first = payload(20000);
  support::write_file(dir.file("one.bin"), first);
  support::write_file(dir.file("two.bin"), payload(3000));
  MemorySink sink;
  const PeerRun run = receive_from({"sz", "-q", "-b", "one.bin", "two.bin"}, dir.path(), &sink, quick());
  EXPECT_TRUE(run.ok) << run.reason;
  EXPECT_TRUE(sink.data() == first);
  ASSERT_EQ(sink.offers().size(), 1u);
  EXPECT_EQ(sink.offers()[0].name, "one.bin");
}

TEST_F(ZmodemLrzsz, RzRefusingAFileItHasIsASkip) {
  support::TempDir dir;
  support::write_file(dir.file("file.bin"), "older");
  const PeerRun run = send_to({"rz", "-q"}, dir.path(), payload(5000), quick());
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.reason, "skipped");
  EXPECT_EQ(support::read_file(dir.file("file.bin")), "older");
}

// zmodem.js under node, when both are there.
class ZmodemJs : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = std::string(VNX_SOURCE_DIR) + "/tests/transfer/zmodem_peer.js";
    if (system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    if (!support::file_exists(std::string(VNX_SOURCE_DIR) + "/tests/transfer/node/node_modules/zmodem.js/package.json"))
      GTEST_SKIP() << "zmodem.js is not installed (scripts/install-deps)";
  }
  std::string script_;
};

TEST_F(ZmodemJs, OurSenderToZmodemJs) {
  for (std::size_t size : kSizes) {
    const std::string data = payload(size);
    support::TempDir dir;
    const PeerRun run = send_to({"node", script_, "receive", "out.bin"}, dir.path(), data, quick());
    EXPECT_TRUE(run.ok) << size << ": " << run.reason << " / " << run.log;
    EXPECT_EQ(run.status, 0) << size << ": " << run.log;
    EXPECT_TRUE(support::read_file(dir.file("out.bin"), "(missing)") == data) << size;
  }
}

TEST_F(ZmodemJs, ZmodemJsToOurReceiver) {
  for (std::size_t size : kSizes) {
    const std::string data = payload(size);
    support::TempDir dir;
    support::write_file(dir.file("file.bin"), data);
    MemorySink sink;
    const PeerRun run = receive_from({"node", script_, "send", "file.bin"}, dir.path(), &sink, quick());
    EXPECT_TRUE(run.ok) << size << ": " << run.reason << " / " << run.log;
    EXPECT_EQ(run.status, 0) << size << ": " << run.log;
    EXPECT_TRUE(sink.data() == data) << size;
  }
}

}  // namespace
