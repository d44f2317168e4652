// XModem and YModem against programs we did not write, both roles, over
// a socket pair.  XModem: lrzsz's rx (asking for CRC-16, or the
// checksum) and sx (128-byte and 1K blocks), and the python3-xmodem
// package (128-byte and 1K); the file comes out byte for byte, padded
// with 0x1A to whole 128s (to the peer's block where it pads further).
// YModem: lrzsz's rb and sb (128-byte and 1K blocks); the file comes out
// exactly, under the name it was sent by.  (The python package of this
// Debian release has no YModem.)

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/fd_port.h"
#include "tests/support/files.h"
#include "tests/support/memory_files.h"
#include "tests/support/lrzsz_relay.h"
#include "tests/support/peer_run.h"
#include "tests/support/temp_dir.h"
#include "tests/transfer/unit/xy_harness.h"
#include "transfer/xmodem.h"
#include "transfer/ymodem.h"

namespace {

using support::TempDir;
using test_support::FdPort;
using test_support::MemorySink;
using test_support::MemorySource;
using xy_test::Outcome;

const std::vector<std::size_t> kSizes = {0, 1, 127, 128, 1023, 1024, 1025, 3 * 1024 * 1024 + 5};

using test_support::PeerRun;

// Runs `ours` on a socket pair to the program `argv`, started in `dir`.
PeerRun with_peer(const std::vector<std::string>& argv, const std::string& dir,
                  const std::function<Outcome(dsz::LinePort*)>& ours) {
  return test_support::run_beside(argv, dir, [&](dsz::LinePort* port, std::string* reason) {
    const Outcome o = ours(port);
    *reason = o.reason;
    return o.ok;
  });
}

Outcome send_ours(dsz::LinePort* port, const std::string& data, bool long_blocks) {
  MemorySource source(data);
  dsz::OfferedFile file;
  file.size = data.size();
  file.size_known = true;
  Outcome o;
  o.ok = dsz::xmodem_send(port, &source, file, xy_test::fast_options(long_blocks), nullptr, &o.reason);
  return o;
}

Outcome receive_ours(dsz::LinePort* port, std::string* arrived) {
  MemorySink sink;
  Outcome o;
  o.ok = dsz::xmodem_receive(port, &sink, xy_test::fast_options(), nullptr, &o.reason);
  *arrived = sink.data();
  return o;
}

// `data` padded with 0x1A to whole 128s, or further up to `block`.
::testing::AssertionResult arrived_padded(const std::string& arrived, const std::string& data, std::size_t block) {
  if (arrived.size() % 128 != 0 || arrived.size() < data.size() || arrived.size() >= data.size() + block + 128 ||
      arrived.compare(0, data.size(), data) != 0 ||
      arrived.find_first_not_of('\x1a', data.size()) != std::string::npos)
    return ::testing::AssertionFailure() << arrived.size() << " bytes for " << data.size();
  return ::testing::AssertionSuccess();
}

// Our sender to a receiving program that writes NAME in its directory.
void send_to(const std::vector<std::string>& argv, std::size_t peer_pads_to, bool takes_empty = true) {
  for (bool long_blocks : {false, true}) {
    for (std::size_t size : kSizes) {
      if (size == 0 && !takes_empty) continue;
      SCOPED_TRACE(argv[0] + " " + argv.back() + ", size " + std::to_string(size) + (long_blocks ? ", 1K" : ""));
      TempDir dir;
      const std::string data = xy_test::payload(size);
      PeerRun run = with_peer(argv, dir.path(), [&](dsz::LinePort* port) { return send_ours(port, data, long_blocks); });
      EXPECT_TRUE(run.ok) << run.reason;
      EXPECT_EQ(run.status, 0) << run.log;
      const std::string got = support::read_file(dir.file("NAME"), "(missing)");
      if (peer_pads_to == 128) {
        EXPECT_TRUE(got == xy_test::padded(data)) << got.size();
      } else {
        EXPECT_TRUE(arrived_padded(got, data, peer_pads_to));
      }
    }
  }
}

// A sending program's file FILE (in its directory) to our receiver.
void receive_from(const std::vector<std::string>& argv, std::size_t block) {
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(argv[argv.size() - 2] + ", size " + std::to_string(size));
    TempDir dir;
    const std::string data = xy_test::payload(size);
    ASSERT_TRUE(support::write_file(dir.file("FILE"), data));
    std::string arrived;
    PeerRun run = with_peer(argv, dir.path(), [&](dsz::LinePort* port) { return receive_ours(port, &arrived); });
    EXPECT_TRUE(run.ok) << run.reason;
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(arrived_padded(arrived, data, block));
  }
}

class XyWithLrzsz : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::lrzsz_installed()) GTEST_SKIP() << "lrzsz is not installed";
  }
};

TEST_F(XyWithLrzsz, RxAskingForCrcTakesOurFile) { send_to({"rx", "-q", "-c", "NAME"}, 128); }
TEST_F(XyWithLrzsz, RxAskingForTheChecksumTakesOurFile) { send_to({"rx", "-q", "NAME"}, 128); }
TEST_F(XyWithLrzsz, SxInShortBlocksReachesOurReceiver) { receive_from({"sx", "-q", "FILE"}, 128); }
TEST_F(XyWithLrzsz, SxInLongBlocksReachesOurReceiver) { receive_from({"sx", "-q", "-k", "FILE"}, 128); }

// Our YModem sender to rb, which stores the file under the name sent.
void send_to_rb(bool long_blocks) {
  for (std::size_t size : kSizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    TempDir dir;
    const std::string data = xy_test::payload(size);
    PeerRun run = with_peer({"rb", "-q", "-E"}, dir.path(), [&](dsz::LinePort* port) {
      MemorySource source(data);
      const dsz::OfferedFile file = test_support::offered("Sent File.bin", data.size());
      Outcome o;
      o.ok = dsz::ymodem_send(port, &source, file, xy_test::fast_options(long_blocks), nullptr, &o.reason);
      return o;
    });
    EXPECT_TRUE(run.ok) << run.reason;
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(support::names_in(dir.path()), std::vector<std::string>{"Sent File.bin"});
    EXPECT_TRUE(support::read_file(dir.file("Sent File.bin"), "(missing)") == data);
  }
}

// sb's file to our YModem receiver: exactly the file, its name and size.
void receive_from_sb(const std::vector<std::string>& argv) {
  for (std::size_t size : kSizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    TempDir dir;
    const std::string data = xy_test::payload(size);
    ASSERT_TRUE(support::write_file(dir.file("Upload.TXT"), data));
    MemorySink sink;
    dsz::YmodemReceived got;
    PeerRun run = with_peer(argv, dir.path(), [&](dsz::LinePort* port) {
      Outcome o;
      o.ok = dsz::ymodem_receive(port, &sink, xy_test::fast_options(), nullptr, &got, &o.reason);
      return o;
    });
    EXPECT_TRUE(run.ok) << run.reason;
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(sink.data() == data) << sink.data().size();
    EXPECT_EQ(got.file.name, "Upload.TXT");
    EXPECT_TRUE(got.file.size_known);
    EXPECT_EQ(got.file.size, size);
    EXPECT_GT(got.file.mtime, 0);
    EXPECT_EQ(got.file.mode & 0170000u, 0100000u);  // a regular file
    EXPECT_EQ(got.note, "");
  }
}

TEST_F(XyWithLrzsz, RbTakesOurYmodemInShortBlocks) { send_to_rb(false); }
TEST_F(XyWithLrzsz, RbTakesOurYmodemInLongBlocks) { send_to_rb(true); }
TEST_F(XyWithLrzsz, SbReachesOurYmodemReceiver) { receive_from_sb({"sb", "-q", "Upload.TXT"}); }
TEST_F(XyWithLrzsz, SbInLongBlocksReachesOurYmodemReceiver) { receive_from_sb({"sb", "-q", "-k", "Upload.TXT"}); }

const std::string kPython = "/usr/bin/python3";
const std::string kPeerScript = std::string(VNX_SOURCE_DIR) + "/tests/transfer/xmodem_peer.py";

// The package's receiver cancels on an EOT before the first block, so
// it cannot take an empty file from any sender: sizes from 1.
TEST(XyWithPython, ItsReceiverTakesOurFile) {
  for (const char* crc : {"crc", "checksum"})
    send_to({kPython, kPeerScript, "recv", "xmodem", "NAME", crc}, 128, false);
}

TEST(XyWithPython, ItsSenderReachesOurReceiver) {
  receive_from({kPython, kPeerScript, "send", "xmodem", "FILE"}, 128);
  receive_from({kPython, kPeerScript, "send", "xmodem1k", "FILE"}, 1024);
}

}  // namespace
