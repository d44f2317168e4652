// dsz against the real lrzsz: dsz runs with a socket pair as its standard
// input and output, and an lrzsz program on the other end plays the
// caller's terminal program (through a telnet client on telnet lines).
// What holds for both of dsz's engines runs once for each (DszEngines);
// what is about lrzsz under dsz runs on that engine alone (DszTest).  A
// protocol not yet in the own engine skips its cases there.

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/program_path.h"
#include "transfer/own_protocols.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/line_drain.h"
#include "tests/support/lrzsz_relay.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zmodem_bytes.h"

namespace {

using support::LrzszRelay;
using support::RelayOptions;

const std::string kCancel = std::string(10, '\x18') + std::string(10, '\b');

using support::binary_content;

// What an XModem receiver stores: the data padded with ^Z to whole
// 128-byte blocks.
std::string xmodem_padded(std::string s) {
  s.append((128 - s.size() % 128) % 128, '\x1A');
  return s;
}

// The names in `dir`, sorted.
std::vector<std::string> entries(const std::string& dir) { return support::names_in(dir); }

using Names = std::vector<std::string>;

mode_t ordinary_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0644 & ~mask;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool one_reason_line(const std::string& err) {
  return err.rfind("dsz: ", 0) == 0 && err.find('\n') == err.size() - 1;
}

bool engine_has_protocols(const std::string& engine, const std::string& letters) {
  if (engine != "own") return true;
  for (char c : letters) {
    const dsz::Protocol p = c == 'x' ? dsz::Protocol::kXModem
                            : c == 'y' ? dsz::Protocol::kYModem
                                       : dsz::Protocol::kZModem;
    if (!dsz::protocol_built(p)) return false;
  }
  return true;
}

#define REQUIRE_PROTOCOLS(letters)                                                        \
  if (!engine_has(letters)) GTEST_SKIP() << "the own engine has not all of " << (letters)

struct Outcome {
  int dsz = -2;
  int peer = -2;
  std::string reason;  // dsz's standard error
  std::string line;    // everything dsz sent the caller
  std::string peer_log;
  bool stray_telnet = false;
  std::string binary_commands;  // the BINARY negotiation the client saw
};

class DszTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(support::lrzsz_installed())
        << "lrzsz is not installed (sz, rz, sb, rb, sx, rx on PATH): apt-get install lrzsz";
    std::filesystem::create_directory(work_);
    std::filesystem::create_directory(peer_dir_);
  }

  // The engine dsz runs on: "lrzsz" or "own".
  virtual std::string engine() const { return "lrzsz"; }

  // Whether the engine has every protocol in `letters` ("xyz").
  bool engine_has(const std::string& letters) const { return engine_has_protocols(engine(), letters); }

  support::Options dsz_options(bool telnet, const std::vector<std::string>& env) const {
    support::Options o;
    o.link = support::Link::kStdio;
    o.env = {std::string("VNX_LINE=") + (telnet ? "telnet" : "raw"), "VNX_DSZ_IDLE=5",
             "VNX_DSZ_ENGINE=" + engine()};
    o.env.insert(o.env.end(), env.begin(), env.end());
    return o;
  }

  // Runs dsz with `args` in the work directory and `peer` in the peer's.
  Outcome transfer(const std::vector<std::string>& args, const std::vector<std::string>& peer,
                   bool telnet, RelayOptions peer_options = RelayOptions(),
                   const std::vector<std::string>& env = {}) {
    support::Caller dsz(support::program("dsz"), args, work_, dsz_options(telnet, env));
    // The caller's telnet client is out of BINARY mode.
    peer_options.telnet = telnet ? support::Telnet::kNotBinary : support::Telnet::kNone;
    LrzszRelay caller(peer, peer_dir_, dsz.fd(), peer_options);
    Outcome out;
    out.peer = caller.wait();
    out.dsz = dsz.wait_exit(30000);
    out.reason = dsz.stderr_text();
    out.line = caller.from_line() + dsz.output();
    out.stray_telnet = caller.stray_telnet_command();
    out.binary_commands = caller.binary_commands();
    out.peer_log = caller.log();
    return out;
  }

  // Runs dsz with nobody at the other end of the line.
  Outcome alone(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    support::Caller dsz(support::program("dsz"), args, work_, dsz_options(false, env));
    Outcome out;
    out.dsz = dsz.wait_exit(30000);
    out.reason = dsz.stderr_text();
    out.line = dsz.output();
    return out;
  }

  void reset_dirs() {
    std::filesystem::remove_all(work_);
    std::filesystem::remove_all(peer_dir_);
    std::filesystem::create_directory(work_);
    std::filesystem::create_directory(peer_dir_);
  }

  support::TempDir root_;
  const std::string work_ = root_.file("work");
  const std::string peer_dir_ = root_.file("peer");
};

// The cases that hold for both engines.
class DszEngines : public DszTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string engine() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Engines, DszEngines, ::testing::Values("lrzsz", "own"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param) == "own" ? "Own" : "Lrzsz";
                         });

// ---------------------------------------------------------------------------
// Every protocol, both directions, raw and telnet lines.

struct LineCase {
  const char* name;
  char protocol;  // as the door passes it: either case
  bool telnet;
  const char* engine = "lrzsz";
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.engine << " " << c.name; }

class DszEveryProtocol : public DszTest, public ::testing::WithParamInterface<LineCase> {
 protected:
  std::string engine() const override { return GetParam().engine; }
  void SetUp() override {
    DszTest::SetUp();
    const char p = static_cast<char>(GetParam().protocol | 0x20);
    if (!engine_has(std::string(1, p))) GTEST_SKIP() << "not yet in the own engine";
  }
};

constexpr auto receiver_for = &support::lrzsz_receiver;
constexpr auto sender_for = &support::lrzsz_sender;

bool is_xmodem(char protocol) { return protocol == 'x' || protocol == 'X'; }

TEST_P(DszEveryProtocol, SendArrivesByteIdentical) {
  const LineCase& c = GetParam();
  const std::string data = binary_content(3000);
  support::write_file(work_ + "/DATA.BIN", data);
  const Outcome out = transfer({"port", "1", std::string("s") + c.protocol, "DATA.BIN"},
                               receiver_for(c.protocol, "DATA.BIN"), c.telnet);
  EXPECT_EQ(out.dsz, 0) << out.reason << out.peer_log;
  EXPECT_EQ(out.reason, "");
  EXPECT_EQ(out.peer, 0);
  const std::string got = support::read_file(peer_dir_ + "/DATA.BIN");
  EXPECT_TRUE(got == (is_xmodem(c.protocol) ? xmodem_padded(data) : data))
      << "received " << got.size() << " bytes";
  EXPECT_EQ(entries(work_), Names{"DATA.BIN"});
  EXPECT_FALSE(out.stray_telnet);
}

TEST_P(DszEveryProtocol, ReceiveLandsAsFileByteIdentical) {
  const LineCase& c = GetParam();
  const std::string data = binary_content(3000);
  support::write_file(peer_dir_ + "/Sent.bin", data);  // the sender's name is not the door's
  const Outcome out = transfer({"port", "2", std::string("r") + c.protocol, "GOT.BIN"},
                               sender_for(c.protocol, "Sent.bin"), c.telnet);
  EXPECT_EQ(out.dsz, 0) << out.reason << out.peer_log;
  EXPECT_EQ(out.reason, "");
  EXPECT_EQ(out.peer, 0);
  const std::string got = support::read_file(work_ + "/GOT.BIN");
  EXPECT_TRUE(got == (is_xmodem(c.protocol) ? xmodem_padded(data) : data))
      << "received " << got.size() << " bytes";
  EXPECT_EQ(entries(work_), Names{"GOT.BIN"});
  EXPECT_EQ(mode_of(work_ + "/GOT.BIN"), ordinary_mode());
  EXPECT_FALSE(out.stray_telnet);
}

std::vector<LineCase> every_line_case() {
  const LineCase lines[] = {{"XModemRaw", 'x', false},   {"XModemTelnet", 'X', true},
                            {"YModemRaw", 'Y', false},   {"YModemTelnet", 'y', true},
                            {"ZModemRaw", 'z', false},   {"ZModemTelnet", 'Z', true}};
  std::vector<LineCase> cases;
  for (const char* engine : {"lrzsz", "own"}) {
    for (LineCase c : lines) {
      c.engine = engine;
      cases.push_back(c);
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lines, DszEveryProtocol, ::testing::ValuesIn(every_line_case()),
                         [](const ::testing::TestParamInfo<LineCase>& i) {
                           return std::string(i.param.engine) == "own" ? std::string("Own") + i.param.name
                                                                       : std::string(i.param.name);
                         });

// ---------------------------------------------------------------------------
// What only the own engine does.

class DszOwnEngine : public DszTest {
 protected:
  std::string engine() const override { return "own"; }
};

using support::zrpos_hex;

// An upload that broke off keeps its bytes in a hidden place of its own,
// and the next try of the same file asks the sender to go on from there;
// a sender offering less than was kept starts afresh.
TEST_F(DszOwnEngine, ABrokenOffUploadGoesOnFromWhereItStopped) {
  REQUIRE_PROTOCOLS("z");
  const std::string data = binary_content(2 << 20);
  support::write_file(peer_dir_ + "/Sent.bin", data);
  RelayOptions cut;
  cut.kill_after = 600 << 10;
  cut.hang_up_on_kill = true;
  const Outcome first = transfer({"port", "1", "rz", "GOT.BIN"}, {"sz", "-q", "Sent.bin"}, false, cut);
  EXPECT_EQ(first.dsz, 1);
  EXPECT_EQ(entries(work_), Names{".dsz-partial"});
  EXPECT_EQ(mode_of(work_ + "/.dsz-partial") & 0777, 0700u);
  const std::string kept = support::read_file(work_ + "/.dsz-partial/GOT.BIN");
  ASSERT_GT(kept.size(), 0u);
  ASSERT_LT(kept.size(), data.size());
  EXPECT_TRUE(data.compare(0, kept.size(), kept) == 0);

  const Outcome second = transfer({"port", "1", "rz", "GOT.BIN"}, {"sz", "-q", "Sent.bin"}, false);
  EXPECT_EQ(second.dsz, 0) << second.reason;
  EXPECT_TRUE(support::read_file(work_ + "/GOT.BIN") == data);
  EXPECT_NE(second.line.find(zrpos_hex(static_cast<std::uint32_t>(kept.size()))), std::string::npos)
      << "asked to go on from " << kept.size();
  EXPECT_EQ(entries(work_ + "/.dsz-partial"), Names{}) << "gone once the file is whole";

  // Broken off again, then a smaller file offered under the same request.
  std::filesystem::remove(work_ + "/GOT.BIN");
  transfer({"port", "1", "rz", "GOT.BIN"}, {"sz", "-q", "Sent.bin"}, false, cut);
  ASSERT_TRUE(support::file_exists(work_ + "/.dsz-partial/GOT.BIN"));
  const std::string smaller = binary_content(1000);
  support::write_file(peer_dir_ + "/Sent.bin", smaller);
  const Outcome third = transfer({"port", "1", "rz", "GOT.BIN"}, {"sz", "-q", "Sent.bin"}, false);
  EXPECT_EQ(third.dsz, 0) << third.reason;
  EXPECT_TRUE(support::read_file(work_ + "/GOT.BIN") == smaller);
  EXPECT_EQ(entries(work_ + "/.dsz-partial"), Names{});
}

// A caller's program holding the first part of a download (rz -r) asks
// for the rest, and the send goes on from there.
TEST_F(DszOwnEngine, ADownloadGoesOnFromWhatTheCallerHolds) {
  REQUIRE_PROTOCOLS("z");
  const std::string data = binary_content(1 << 20);
  support::write_file(work_ + "/DATA.BIN", data);
  support::write_file(peer_dir_ + "/DATA.BIN", data.substr(0, 300000));
  const Outcome out = transfer({"port", "1", "sz", "DATA.BIN"}, {"rz", "-q", "-r"}, false);
  EXPECT_EQ(out.dsz, 0) << out.reason << out.peer_log;
  EXPECT_TRUE(support::read_file(peer_dir_ + "/DATA.BIN") == data);
  // The whole file would take more bytes on the line than it holds.
  EXPECT_LT(out.line.size(), data.size()) << "only the rest went";
}

// ZModem with control characters escaped needs no BINARY mode: through a
// telnet client that sends CR as CR NUL and takes CR NUL as CR, the file
// gets through byte for byte both ways; dsz's receiver asks the caller's
// sender to escape, and a caller's receiver that asks the same is obeyed.
TEST_P(DszEngines, ZModemSurvivesATelnetClientOutOfBinaryMode) {
  REQUIRE_PROTOCOLS("z");
  RelayOptions options;
  options.strip_cr_nul = true;
  const std::string data = binary_content(5000);
  support::write_file(work_ + "/DATA.BIN", data);
  Outcome out = transfer({"port", "1", "sz", "DATA.BIN"}, {"rz", "-q", "-e"}, true, options);
  EXPECT_EQ(out.dsz, 0) << out.reason;
  EXPECT_TRUE(support::read_file(peer_dir_ + "/DATA.BIN") == data);
  out = transfer({"port", "1", "rz", "GOT.BIN"}, {"sz", "-q", "DATA.BIN"}, true, options);
  EXPECT_EQ(out.dsz, 0) << out.reason;
  EXPECT_TRUE(support::read_file(work_ + "/GOT.BIN") == data);
}

// A terminal program starts its ZModem receiver when the sender's greeting
// arrives; lrzsz's rz then sends ZRINIT twice in a row.  The send must
// still end as a success on either line.
TEST_P(DszEngines, ZModemSendToAReceiverStartedByTheGreeting) {
  REQUIRE_PROTOCOLS("z");
  const std::string data = binary_content(3000);
  support::write_file(work_ + "/DATA.BIN", data);
  for (bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "telnet" : "raw");
    std::filesystem::remove(peer_dir_ + "/DATA.BIN");
    RelayOptions options;
    options.start_on_first_byte = true;
    const Outcome out = transfer({"port", "1", "sz", "DATA.BIN"}, {"rz", "-q"}, telnet, options);
    EXPECT_EQ(out.dsz, 0) << out.reason;
    EXPECT_EQ(out.peer, 0);
    EXPECT_TRUE(support::read_file(peer_dir_ + "/DATA.BIN") == data);
  }
}

// ---------------------------------------------------------------------------
// What the sender calls the file does not matter.

TEST_P(DszEngines, ReceiveStoresUnderTheDoorsNameWhateverTheSenderSends) {
  REQUIRE_PROTOCOLS("zy");
  struct Case {
    const char* what;
    std::vector<std::string> sender;
  };
  const Case cases[] = {
      {"a path with directories", {"sz", "-q", "-f", "deep/er/Name.bin"}},
      {"a YModem path", {"sb", "-q", "-k", "-f", "deep/Name.bin"}},
      {"a hidden name", {"sz", "-q", ".hidden"}},
      {"the door's own data file", {"sb", "-q", "-k", "VNX.DAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_dirs();
    const std::string data = binary_content(700);
    std::filesystem::create_directories(peer_dir_ + "/deep/er");
    for (const char* f : {"/deep/er/Name.bin", "/deep/Name.bin", "/.hidden", "/VNX.DAT"}) {
      support::write_file(peer_dir_ + f, data);
    }
    const Outcome out = transfer({"port", "1", "rz", "GOT.BIN"}, c.sender, false);
    EXPECT_EQ(out.dsz, 0) << out.reason;
    EXPECT_EQ(support::read_file(work_ + "/GOT.BIN"), data);
    EXPECT_EQ(entries(work_), Names{"GOT.BIN"});
  }
}

TEST_P(DszEngines, ReceiveWritesNothingOutsideForNamesThatLeaveTheDirectory) {
  REQUIRE_PROTOCOLS("zy");
  const std::string evil = root_.file("evil");
  const std::string abs = root_.file("abs.bin");
  struct Case {
    const char* what;
    std::vector<std::string> sender;
  };
  const Case cases[] = {
      {"ZModem ../evil", {"sz", "-q", "-f", "../evil"}},
      {"YModem ../evil", {"sb", "-q", "-k", "-f", "../evil"}},
      {"an absolute name that exists", {"sz", "-q", "-f", abs}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_dirs();
    support::write_file(evil, "evil original");
    support::write_file(abs, "abs original");
    const Outcome out = transfer({"port", "1", "rz", "GOT.BIN"}, c.sender, false);
    EXPECT_NE(out.dsz, 0);
    EXPECT_TRUE(one_reason_line(out.reason)) << out.reason;
    EXPECT_EQ(entries(work_), Names{});
    EXPECT_EQ(support::read_file(evil), "evil original");
    EXPECT_EQ(support::read_file(abs), "abs original");
    EXPECT_EQ(entries(root_.path()), (Names{"abs.bin", "evil", "peer", "work"}));
  }
}

TEST_P(DszEngines, ReceiveNeverReplacesAnExistingFile) {
  REQUIRE_PROTOCOLS("z");
  support::write_file(work_ + "/GOT.BIN", "the old contents");
  support::write_file(peer_dir_ + "/GOT.BIN", binary_content(500));
  const Outcome out = transfer({"port", "1", "rz", "GOT.BIN"}, {"sz", "-q", "GOT.BIN"}, false);
  EXPECT_EQ(out.dsz, 1);
  EXPECT_TRUE(one_reason_line(out.reason)) << out.reason;
  EXPECT_NE(out.reason.find("already exists"), std::string::npos) << out.reason;
  EXPECT_NE(out.peer, 0);  // cancelled, not left waiting
  EXPECT_NE(out.peer, -1);
  EXPECT_NE(out.line.find(kCancel), std::string::npos);
  EXPECT_EQ(support::read_file(work_ + "/GOT.BIN"), "the old contents");
  EXPECT_EQ(entries(work_), Names{"GOT.BIN"});
}

TEST_P(DszEngines, ReceivedFileGetsOrdinaryPermissions) {
  REQUIRE_PROTOCOLS("zy");
  for (const auto& sender : {std::vector<std::string>{"sz", "-q", "Sent.bin"},
                             std::vector<std::string>{"sb", "-q", "-k", "Sent.bin"}}) {
    SCOPED_TRACE(sender[0]);
    reset_dirs();
    support::write_file(peer_dir_ + "/Sent.bin", "setuid and world-writable");
    chmod((peer_dir_ + "/Sent.bin").c_str(), 06777);
    const Outcome out = transfer({"port", "1", sender[0] == "sz" ? "rz" : "ry", "GOT.BIN"}, sender, false);
    EXPECT_EQ(out.dsz, 0) << out.reason;
    EXPECT_EQ(mode_of(work_ + "/GOT.BIN"), ordinary_mode());
  }
}

// A sender offering several files never gets more than one stored: the
// lrzsz engine fails the upload, the own engine keeps the first and
// refuses (ZSKIP) the rest.
TEST_P(DszEngines, ReceiveOfSeveralFilesStoresOneAtMost) {
  REQUIRE_PROTOCOLS("z");
  support::write_file(peer_dir_ + "/a.bin", "first");
  support::write_file(peer_dir_ + "/b.bin", "second");
  const Outcome out = transfer({"port", "1", "rz", "GOT.BIN"}, {"sz", "-q", "a.bin", "b.bin"}, false);
  if (engine() == "own") {
    EXPECT_EQ(out.dsz, 0) << out.reason;
    EXPECT_EQ(entries(work_), Names{"GOT.BIN"});
    EXPECT_EQ(support::read_file(work_ + "/GOT.BIN"), "first");
    return;
  }
  EXPECT_EQ(out.dsz, 1);
  EXPECT_TRUE(one_reason_line(out.reason)) << out.reason;
  EXPECT_EQ(entries(work_), Names{});
}

TEST_P(DszEngines, SendRefusedByTheCallersProgramFails) {
  REQUIRE_PROTOCOLS("z");
  support::write_file(work_ + "/DATA.BIN", "ours");
  support::write_file(peer_dir_ + "/DATA.BIN", "the caller's own");
  // rz without -y or -E keeps an existing file and skips the transfer.
  const Outcome out = transfer({"port", "1", "sz", "DATA.BIN"}, {"rz", "-q"}, false);
  EXPECT_EQ(out.dsz, 1);
  EXPECT_NE(out.reason.find("skipped"), std::string::npos) << out.reason;
  EXPECT_EQ(support::read_file(peer_dir_ + "/DATA.BIN"), "the caller's own");
}

TEST_P(DszEngines, NamesBeginningWithADashAreNotOptions) {
  REQUIRE_PROTOCOLS("zyx");
  const std::string data = binary_content(400);
  support::write_file(work_ + "/-dash.bin", data);
  for (const auto& receiver : {std::vector<std::string>{"rz", "-q"}, std::vector<std::string>{"rb", "-q"}}) {
    SCOPED_TRACE(receiver[0]);
    std::filesystem::remove(peer_dir_ + "/-dash.bin");
    const Outcome out =
        transfer({"port", "1", receiver[0] == "rz" ? "sz" : "sy", "-dash.bin"}, receiver, false);
    EXPECT_EQ(out.dsz, 0) << out.reason;
    EXPECT_EQ(support::read_file(peer_dir_ + "/-dash.bin"), data);
  }
  support::write_file(peer_dir_ + "/plain.bin", data);
  for (const char* command : {"rz", "rx"}) {
    SCOPED_TRACE(command);
    std::filesystem::remove(work_ + "/-got.bin");
    const Outcome out = transfer({"port", "1", command, "-got.bin"},
                                 sender_for(command[1], "plain.bin"), false);
    EXPECT_EQ(out.dsz, 0) << out.reason;
    EXPECT_EQ(support::read_file(work_ + "/-got.bin"),
              command[1] == 'x' ? xmodem_padded(data) : data);
  }
}

// ---------------------------------------------------------------------------
// Aborts: nothing is left behind and the caller's program is stopped.

TEST_P(DszEngines, TransferCutOffByTheCallerLeavesNothing) {
  REQUIRE_PROTOCOLS("zxy");
  struct Case {
    const char* what;
    bool receive;
    char protocol;
    bool hang_up;  // else the line stays open and silent
    const char* reason;
  };
  const Case cases[] = {
      {"ZModem receive, caller hangs up", true, 'z', true, "line dropped"},
      {"ZModem receive, line goes silent", true, 'z', false, "nothing came or went"},
      {"XModem receive, caller hangs up", true, 'x', true, "line dropped"},
      {"YModem receive, line goes silent", true, 'y', false, "nothing came or went"},
      {"ZModem send, caller hangs up", false, 'z', true, "line dropped"},
      {"ZModem send, line goes silent", false, 'z', false, "nothing came or went"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_dirs();
    const std::string data = binary_content(c.protocol == 'z' ? 4 << 20 : 200 << 10);
    RelayOptions options;
    options.kill_after = 20000;
    options.hang_up_on_kill = c.hang_up;
    Outcome out;
    if (c.receive) {
      support::write_file(peer_dir_ + "/Sent.bin", data);
      out = transfer({"port", "1", std::string("r") + c.protocol, "GOT.BIN"},
                     sender_for(c.protocol, "Sent.bin"), false, options, {"VNX_DSZ_IDLE=1"});
      if (engine() == "own" && c.protocol == 'z') {
        // What came is kept privately for the next try, and only that.
        EXPECT_EQ(entries(work_), Names{".dsz-partial"});
        EXPECT_EQ(entries(work_ + "/.dsz-partial"), Names{"GOT.BIN"});
      } else {
        EXPECT_EQ(entries(work_), Names{});
      }
    } else {
      support::write_file(work_ + "/DATA.BIN", data);
      out = transfer({"port", "1", std::string("s") + c.protocol, "DATA.BIN"},
                     receiver_for(c.protocol, "DATA.BIN"), false, options, {"VNX_DSZ_IDLE=1"});
      EXPECT_EQ(entries(work_), Names{"DATA.BIN"});
    }
    EXPECT_EQ(out.dsz, 1);
    EXPECT_TRUE(one_reason_line(out.reason)) << out.reason;
    EXPECT_NE(out.reason.find(c.reason), std::string::npos) << out.reason;
    EXPECT_EQ(support::processes_in(work_), 0);
  }
}

TEST_P(DszEngines, SilentCallerIsCancelledByTheWatchdog) {
  REQUIRE_PROTOCOLS("zyx");
  support::write_file(work_ + "/DATA.BIN", binary_content(1000));
  for (const char* command : {"rz", "ry", "rx", "sz", "sy", "sx"}) {
    SCOPED_TRACE(command);
    const bool receive = command[0] == 'r';
    const Outcome out = alone({"port", "1", command, receive ? "GOT.BIN" : "DATA.BIN"},
                              {"VNX_DSZ_IDLE=1"});
    EXPECT_EQ(out.dsz, 1);
    EXPECT_NE(out.reason.find("nothing came or went for 1 second;"), std::string::npos) << out.reason;
    EXPECT_NE(out.line.find(kCancel), std::string::npos);
    EXPECT_EQ(entries(work_), Names{"DATA.BIN"});
    EXPECT_EQ(support::processes_in(work_), 0);
  }
}

TEST_P(DszEngines, OverallLimitStopsATransferThatNeverEnds) {
  REQUIRE_PROTOCOLS("z");
  // Noise from the caller keeps the idle watchdog quiet, never the protocol.
  support::Caller dsz(support::program("dsz"), {"port", "1", "rz", "GOT.BIN"}, work_,
                      dsz_options(false, {"VNX_DSZ_IDLE=60", "VNX_DSZ_LIMIT=1"}));
  for (int i = 0; i < 40 && !dsz.expect(kCancel, 100); ++i) dsz.send("noise");
  EXPECT_EQ(dsz.wait_exit(10000), 1);
  EXPECT_NE(dsz.stderr_text().find("longer than 1 second;"), std::string::npos) << dsz.stderr_text();
  EXPECT_EQ(entries(work_), Names{});
}

TEST_P(DszEngines, HangUpAndTerminateSignalsAbort) {
  REQUIRE_PROTOCOLS("z");
  support::write_file(work_ + "/DATA.BIN", binary_content(1000));
  struct Case {
    const char* command;
    const char* file;
    const char* started;  // what the program sends once it is up and waiting
  } cases[] = {
      {"rz", "GOT.BIN", "**\x18" "B01"},   // ZRINIT: waiting for the sender
      {"sz", "DATA.BIN", "**\x18" "B00"},  // ZRQINIT: waiting for the receiver
  };
  for (const Case& c : cases) {
    for (int sig : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.command) + " " + std::to_string(sig));
      support::Caller dsz(support::program("dsz"), {"port", "1", c.command, c.file}, work_,
                          dsz_options(false, {"VNX_DSZ_IDLE=60"}));
      ASSERT_TRUE(dsz.expect(c.started));
      kill(dsz.pid(), sig);
      EXPECT_EQ(dsz.wait_exit(10000), 1);
      EXPECT_NE(dsz.since_mark().find(kCancel), std::string::npos);
      EXPECT_TRUE(one_reason_line(dsz.stderr_text())) << dsz.stderr_text();
      EXPECT_NE(dsz.stderr_text().find("signal"), std::string::npos);
      EXPECT_EQ(entries(work_), Names{"DATA.BIN"}) << "nothing of the transfer is left";
      EXPECT_EQ(support::processes_in(work_), 0);
    }
  }
}

TEST_F(DszTest, MissingLrzszFailsWithAReason) {
  support::write_file(work_ + "/DATA.BIN", "data");
  for (const char* command : {"rz", "sx"}) {
    SCOPED_TRACE(command);
    const Outcome out = alone({"port", "1", command, command[0] == 'r' ? "GOT.BIN" : "DATA.BIN"},
                              {"PATH=/nonexistent"});
    EXPECT_EQ(out.dsz, 1);
    EXPECT_TRUE(one_reason_line(out.reason)) << out.reason;
    EXPECT_NE(out.reason.find("lrzsz"), std::string::npos) << out.reason;
    EXPECT_NE(out.line.find(kCancel), std::string::npos);
    EXPECT_EQ(entries(work_), Names{"DATA.BIN"});
  }
}

// The door names a file of its own for the reason, to put in its log: the
// reason goes there as well as to standard error, and nowhere when the
// file is not there.
TEST_F(DszTest, ReasonAlsoGoesToTheFileTheDoorNames) {
  support::write_file(work_ + "/DATA.BIN", "data");
  const std::string reason_file = root_.file("reason");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
  };
  const Case cases[] = {
      {{"port", "1", "sx", "DATA.BIN"}, {"PATH=/nonexistent"}, 1},
      {{"port", "1", "qz", "DATA.BIN"}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    support::write_file(reason_file, "left from before, and longer than the reason");
    std::vector<std::string> env = c.env;
    env.push_back("VNX_DSZ_REASON=" + reason_file);
    const Outcome out = alone(c.args, env);
    EXPECT_EQ(out.dsz, c.status);
    ASSERT_EQ(out.reason.compare(0, 5, "dsz: "), 0) << out.reason;
    EXPECT_EQ(support::read_file(reason_file), out.reason.substr(5));
  }
  std::remove(reason_file.c_str());
  const Outcome out = alone({"port", "1", "qz", "DATA.BIN"}, {"VNX_DSZ_REASON=" + reason_file});
  EXPECT_EQ(out.dsz, 2);
  EXPECT_FALSE(support::file_exists(reason_file)) << "never made by dsz";
}

// ---------------------------------------------------------------------------
// Command lines.

TEST_F(DszTest, BadCommandLinesAreRefusedWithoutTouchingTheLine) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"port", "1", "sz"},
      {"port", "1", "sz", "DATA.BIN", "extra"},
      {"prt", "1", "sz", "DATA.BIN"},
      {"port", "COM1", "sz", "DATA.BIN"},
      {"port", "", "sz", "DATA.BIN"},
      {"port", "-1", "sz", "DATA.BIN"},
      {"port", "1", "qz", "DATA.BIN"},
      {"port", "1", "sq", "DATA.BIN"},
      {"port", "1", "szz", "DATA.BIN"},
      {"port", "1", "s", "DATA.BIN"},
      {"port", "1", "rz", ""},
  };
  support::write_file(work_ + "/DATA.BIN", "data");
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const Outcome out = alone(args);
    EXPECT_EQ(out.dsz, 2);
    EXPECT_TRUE(one_reason_line(out.reason)) << out.reason;
    EXPECT_EQ(out.line, "");
    EXPECT_EQ(entries(work_), Names{"DATA.BIN"});
  }
  const Outcome out = alone({"port", "1", "sz", "DATA.BIN"}, {"VNX_LINE=modem"});
  EXPECT_EQ(out.dsz, 2);
  EXPECT_TRUE(one_reason_line(out.reason)) << out.reason;
}

TEST_P(DszEngines, UnusableFileNamesAreRefused) {
  std::filesystem::create_directory(work_ + "/adir");
  const std::vector<std::vector<std::string>> cases = {
      {"port", "1", "rz", "adir/GOT.BIN"},
      {"port", "1", "rz", "../GOT.BIN"},
      {"port", "1", "rz", ".."},
      {"port", "1", "rx", root_.file("GOT.BIN")},
      {"port", "1", "sz", "NOSUCH.BIN"},
      {"port", "1", "sy", "adir"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[2] + " " + args[3]);
    const Outcome out = alone(args);
    EXPECT_EQ(out.dsz, 1);
    EXPECT_TRUE(one_reason_line(out.reason)) << out.reason;
    EXPECT_EQ(entries(work_), Names{"adir"});
    EXPECT_EQ(entries(work_ + "/adir"), Names{});
    EXPECT_EQ(entries(root_.path()), (Names{"peer", "work"}));
  }
}

TEST_P(DszEngines, SendOfASymbolicLinkIsRefusedWhereverItPoints) {
  support::write_file(root_.file("secret.txt"), "outside the door's directory\n");
  support::write_file(work_ + "/REAL.BIN", "inside\n");
  struct Case {
    const char* name;
    std::string target;
  } cases[] = {
      {"SECRET.ZIP", root_.file("secret.txt")},  // out of the directory
      {"SAME.BIN", "REAL.BIN"},                  // even to a file inside it
      {"DANGLING.BIN", root_.file("nothing")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(symlink(c.target.c_str(), (work_ + "/" + c.name).c_str()), 0);
    const Outcome out = alone({"port", "1", "sz", c.name});
    EXPECT_EQ(out.dsz, 1);
    EXPECT_TRUE(one_reason_line(out.reason)) << out.reason;
    EXPECT_NE(out.reason.find("symbolic link"), std::string::npos) << out.reason;
    EXPECT_EQ(out.line.find("outside the door"), std::string::npos);
  }
}

// A sender that opens the file by its name would lose to a link swapped
// in after dsz's own check.  Here each of lrzsz's senders is started
// through a stand-in on PATH that first replaces the door's file with a
// link to an outside one, then runs the real sender with dsz's arguments:
// the caller still gets the file dsz checked, under its plain name, and
// the outside file's bytes never reach the line.
TEST_F(DszTest, ALinkSwappedInAfterTheCheckIsNeverSent) {
  const std::string secret = "outside the door's directory, never to be sent\n";
  support::write_file(root_.file("secret.txt"), secret);
  const std::string bin = root_.file("bin");
  std::filesystem::create_directory(bin);
  for (const char* sender : {"sz", "sb", "sx"}) {
    const std::string real = find_on_path(sender, kDefaultSearchPath);
    ASSERT_NE(real, "") << sender;
    const std::string script = "#!/bin/sh\n"
                               "rm -f '" + work_ + "/DATA.BIN' || exit 99\n"
                               "ln -s '" + root_.file("secret.txt") + "' '" + work_ + "/DATA.BIN' || exit 99\n"
                               "exec '" + real + "' \"$@\"\n";
    ASSERT_TRUE(support::write_file(bin + "/" + sender, script));
    ASSERT_EQ(chmod((bin + "/" + sender).c_str(), 0755), 0);
  }
  const std::string path = "PATH=" + bin + ":" + kDefaultSearchPath;
  for (char protocol : {'z', 'y', 'x'}) {
    SCOPED_TRACE(protocol);
    reset_dirs();
    const std::string data = binary_content(3000);
    support::write_file(work_ + "/DATA.BIN", data);
    const Outcome out = transfer({"port", "1", std::string("s") + protocol, "DATA.BIN"},
                                 receiver_for(protocol, "DATA.BIN"), false, RelayOptions(), {path});
    EXPECT_EQ(out.line.find("outside the door"), std::string::npos);
    EXPECT_EQ(out.line.find(".dsz-"), std::string::npos) << "the name goes without its directory";
    EXPECT_EQ(out.dsz, 0) << out.reason << out.peer_log;
    // The stand-in ran: the door's name is now the link it made.
    EXPECT_TRUE(std::filesystem::is_symlink(work_ + "/DATA.BIN"));
    EXPECT_EQ(entries(peer_dir_), Names{"DATA.BIN"});
    const std::string got = support::read_file(peer_dir_ + "/DATA.BIN");
    EXPECT_TRUE(got == (protocol == 'x' ? xmodem_padded(data) : data))
        << "received " << got.size() << " bytes";
    EXPECT_EQ(entries(work_), Names{"DATA.BIN"});
  }
}

}  // namespace

namespace {

// An XModem receiver played by hand that hangs up the moment it has sent
// its last acknowledgement, as a terminal program that quits at once does.
class DszHangUp : public ::testing::TestWithParam<const char*> {};

TEST_P(DszHangUp, LastAcknowledgementBeforeTheHangUpStillCounts) {
  if (!support::lrzsz_installed()) GTEST_SKIP() << "lrzsz is not installed";
  if (!engine_has_protocols(GetParam(), "x")) GTEST_SKIP() << "not yet in the own engine";
  for (int round = 0; round < 5; ++round) {
    support::TempDir dir;
    support::write_file(dir.file("FILE.BIN"), std::string(300, 'x'));
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(sv[1], 0);
      dup2(sv[1], 1);
      for (int fd = 3; fd < 256; ++fd) close(fd);
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      setenv("VNX_LINE", "raw", 1);
      setenv("VNX_DSZ_ENGINE", GetParam(), 1);
      execl(support::program("dsz").c_str(), "dsz", "port", "1", "sx", "FILE.BIN",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(sv[1]);
    int fd = sv[0];
    auto read_exact = [fd](std::size_t n) {
      std::string got;
      while (got.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        char buf[256];
        ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
        if (r <= 0) break;
        got.append(buf, static_cast<std::size_t>(r));
      }
      return got;
    };
    ASSERT_EQ(write(fd, "\x15", 1), 1);  // NAK: checksum XModem, go
    std::string data;
    for (;;) {
      std::string head = read_exact(1);
      ASSERT_EQ(head.size(), 1u);
      if (head[0] == '\x04') break;  // EOT
      ASSERT_EQ(head[0], '\x01');    // SOH
      std::string block = read_exact(131);
      ASSERT_EQ(block.size(), 131u);
      data += block.substr(2, 128);
      ASSERT_EQ(write(fd, "\x06", 1), 1);
    }
    ASSERT_EQ(write(fd, "\x06", 1), 1);  // the last ACK, and gone
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    EXPECT_EQ(data.substr(0, 300), std::string(300, 'x'));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, DszHangUp, ::testing::Values("lrzsz", "own"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param) == "own" ? "Own" : "Lrzsz";
                         });

}  // namespace

// ---------------------------------------------------------------------------
// The caller's telnet client is asked for BINARY mode before a transfer.

TEST_P(DszEngines, TelnetClientIsAskedForBinaryModeAndPutBack) {
  REQUIRE_PROTOCOLS("xyz");
  using support::BinaryAnswer;
  struct Case {
    const char* what;
    BinaryAnswer answer;
    char protocol;
    bool put_back;  // dsz asks the client out of BINARY mode afterwards
  };
  const Case cases[] = {
      // CR NUL in the file reaches dsz unchanged and must stay data.
      {"agrees, XModem upload", BinaryAnswer::kAgree, 'x', true},
      {"agrees, YModem upload", BinaryAnswer::kAgree, 'y', true},
      {"agrees, ZModem upload", BinaryAnswer::kAgree, 'z', true},
      // Out of BINARY mode only ZModem with escaping gets through.
      {"refuses, ZModem upload", BinaryAnswer::kRefuse, 'z', false},
      {"never answers, ZModem upload", BinaryAnswer::kIgnore, 'z', false},
  };
  const std::string data = binary_content(5 * 1024);  // whole 128-byte blocks
  ASSERT_NE(data.find(std::string("\r\0", 2)), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_dirs();
    support::write_file(peer_dir_ + "/Sent.bin", data);
    RelayOptions options;
    options.binary = c.answer;
    const Outcome out = transfer({"port", "1", std::string("r") + c.protocol, "GOT.BIN"},
                                 sender_for(c.protocol, "Sent.bin"), true, options);
    EXPECT_EQ(out.dsz, 0) << out.reason;
    EXPECT_TRUE(support::read_file(work_ + "/GOT.BIN") == data) << "the file arrives whole";
    EXPECT_EQ(out.binary_commands.rfind("DO WILL", 0), 0u) << out.binary_commands;
    const std::string dont_binary("\xFF\xFE\x00", 3);
    EXPECT_EQ(out.line.find(dont_binary) != std::string::npos, c.put_back);
    EXPECT_FALSE(out.stray_telnet);
  }
}

TEST_P(DszEngines, BinaryNegotiationOnlyOnTelnetLines) {
  REQUIRE_PROTOCOLS("z");
  support::write_file(work_ + "/DATA.BIN", binary_content(1000));
  const Outcome out = transfer({"port", "1", "sz", "DATA.BIN"}, {"rz", "-q"}, false);
  EXPECT_EQ(out.dsz, 0) << out.reason;
  EXPECT_EQ(out.line.find(std::string("\xFF\xFD\x00", 3)), std::string::npos);
}

// ---------------------------------------------------------------------------
// A short cancel from the caller: 5 CAN, then 5 BS, as web terminals send.

TEST_P(DszEngines, FiveCansFromTheCallerEndTheTransferAtOnce) {
  REQUIRE_PROTOCOLS("zyx");
  struct Case {
    const char* command;
    const char* started;  // what dsz's program sends first
    const char* reason;
    const char* own_reason;  // the same from the own engine
  };
  const Case cases[] = {
      // Streaming: lrzsz's sz alone would carry on.
      {"sz", "**\x18" "B00", "the caller cancelled the transfer", "the caller cancelled the transfer"},
      {"sy", "", "the caller cancelled the transfer", "the caller cancelled the transfer"},
      {"sx", "", "the caller cancelled the transfer", "the caller cancelled the transfer"},
      // On a raw line rz reads the caller itself, and stops on 5 CAN; rx
      // and rb stop on CANs where a block would begin.
      {"rz", "**\x18" "B01", "rz failed", "the caller cancelled the transfer"},
      {"rx", "C", "rx failed", "cancel"},
      {"ry", "C", "rb failed", "cancel"},
  };
  const std::string cancel = std::string(5, '\x18') + std::string(5, '\b');
  support::write_file(work_ + "/DATA.BIN", binary_content(24 << 20));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const bool receive = c.command[0] == 'r';
    support::Caller dsz(support::program("dsz"),
                        {"port", "1", c.command, receive ? "GOT.BIN" : "DATA.BIN"}, work_,
                        dsz_options(false, {"VNX_DSZ_IDLE=60"}));
    if (*c.started != '\0') {
      ASSERT_TRUE(dsz.expect(c.started));
    }
    std::unique_ptr<support::LineDrain> reader;
    if (c.command[1] == 'z' && !receive) {
      // Ask for the file and take it as fast as it comes, so that sz is
      // streaming when the cancel arrives.
      dsz.send("**\x18" "B0100000023be50\r\x8a\x11");
      ASSERT_TRUE(dsz.expect("*\x18"));
      dsz.send("**\x18" "B0900000000a87c\r\x8a\x11");
      reader = std::make_unique<support::LineDrain>(dsz.fd());
      usleep(50 * 1000);
    }
    dsz.send(cancel);
    EXPECT_EQ(dsz.wait_exit(5000), 1);
    const char* reason = engine() == "own" ? c.own_reason : c.reason;
    EXPECT_NE(dsz.stderr_text().find(reason), std::string::npos) << dsz.stderr_text();
    EXPECT_EQ(entries(work_), Names{"DATA.BIN"});
    EXPECT_EQ(support::processes_in(work_), 0);
  }
}

// ---------------------------------------------------------------------------
// An XModem sender that knows only the checksum method.

// Plays such a sender on dsz's line: waits for NAK (taking no notice of
// 'C'), then sends `data` in 128-byte blocks with an 8-bit checksum.
// Returns the number of 'C's seen before the NAK, or -1 on failure (it
// gives up after 20 seconds without a NAK, as such senders do).
int checksum_only_sender(support::Caller* dsz, const std::string& data) {
  int prompts = 0;
  for (int waited = 0;; waited += 200) {
    const std::string got = dsz->drain(200);
    prompts += static_cast<int>(std::count(got.begin(), got.end(), 'C'));
    if (got.find('\x15') != std::string::npos) break;
    if (waited >= 20000 || dsz->line_closed()) return -1;
  }
  for (std::size_t at = 0, n = 1; at < data.size(); at += 128, ++n) {
    std::string block = {'\x01', static_cast<char>(n), static_cast<char>(255 - (n & 0xFF))};
    const std::string payload = data.substr(at, 128);
    unsigned sum = 0;
    for (char b : payload) sum += static_cast<unsigned char>(b);
    block += payload + static_cast<char>(sum & 0xFF);
    dsz->set_mark();
    dsz->send(block);
    if (!dsz->expect("\x06", 5000)) return -1;
  }
  dsz->set_mark();
  dsz->send("\x04");
  return dsz->expect("\x06", 5000) ? prompts : -1;
}

TEST_P(DszEngines, XModemReceiveFallsBackToTheChecksumMethod) {
  REQUIRE_PROTOCOLS("x");
  const std::string data = binary_content(1024);
  support::Caller dsz(support::program("dsz"), {"port", "1", "rx", "GOT.BIN"}, work_,
                      dsz_options(false, {"VNX_DSZ_IDLE=60"}));
  EXPECT_GE(checksum_only_sender(&dsz, data), 3);
  EXPECT_EQ(dsz.wait_exit(10000), 0) << dsz.stderr_text();
  EXPECT_TRUE(support::read_file(work_ + "/GOT.BIN") == data);
  EXPECT_EQ(entries(work_), Names{"GOT.BIN"});
}

// ---------------------------------------------------------------------------
// ZModem sends through a host that rewrites LF as CR LF.

TEST_P(DszEngines, ZModemSendOnAHostedLineSurvivesLfBecomingCrLf) {
  REQUIRE_PROTOCOLS("z");
  const std::string data = binary_content(300 << 10);
  support::write_file(work_ + "/DATA.BIN", data);
  RelayOptions host;
  host.lf_to_crlf = true;
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE(run);
    // Half the runs start the receiver on the sender's greeting, as
    // terminals do; lrzsz's rz answers twice either way.
    host.start_on_first_byte = run % 2 == 1;
    std::filesystem::remove(peer_dir_ + "/DATA.BIN");
    const Outcome out = transfer({"port", "1", "sz", "DATA.BIN"}, {"rz", "-q"}, false, host,
                                 {"VNX_LINE_HOSTED=1"});
    EXPECT_EQ(out.dsz, 0) << out.reason;
    EXPECT_EQ(out.peer, 0) << out.peer_log;
    EXPECT_TRUE(support::read_file(peer_dir_ + "/DATA.BIN") == data);
  }
}

TEST_P(DszEngines, SendRefusedOnAHostedLineStillFails) {
  REQUIRE_PROTOCOLS("z");
  support::write_file(work_ + "/DATA.BIN", "ours");
  support::write_file(peer_dir_ + "/DATA.BIN", "the caller's own");
  const Outcome out = transfer({"port", "1", "sz", "DATA.BIN"}, {"rz", "-q"}, false,
                               RelayOptions(), {"VNX_LINE_HOSTED=1"});
  EXPECT_EQ(out.dsz, 1);
  EXPECT_NE(out.reason.find("skipped"), std::string::npos) << out.reason;
  EXPECT_EQ(support::read_file(peer_dir_ + "/DATA.BIN"), "the caller's own");
}

// ---------------------------------------------------------------------------
// What keeps the idle watchdog quiet: the caller, never lrzsz's retries.

TEST_F(DszTest, OnlyTheCallerOrStreamedDataCountAsActivity) {
  struct Case {
    const char* what;
    const char* command;
    const char* program;  // stands in for lrzsz's program of that name
    const char* script;
    int exit;
    const char* reason;
    bool telnet = false;  // through the relay with the telnet coding
  };
  // One process each, never forking, as lrzsz's programs are (perl is in
  // every Debian system).
  const Case cases[] = {
      {"upload, receiver's own retries to a stalled sender", "rz", "rz",
       "while (1) { print \"**\\x18B0900000000a87c\\r\\x8a\\x11\"; select(undef, undef, undef, 0.2) }",
       1, "nothing came or went for 1 second"},
      {"download, sender's own retries to a stalled receiver", "sz", "sz",
       "while (1) { print \"rz\\r**\\x18B00000000000000\\r\\x8a\\x11\"; select(undef, undef, undef, 0.2) }",
       1, "nothing came or went for 1 second"},
      {"download, file data streaming to a caller who takes it", "sz", "sz",
       "for (1 .. 8) { print \"\\0\" x 65536; select(undef, undef, undef, 0.25) }", 0, ""},
      {"telnet upload, receiver's own retries to a stalled sender", "rz", "rz",
       "while (1) { print \"**\\x18B0900000000a87c\\r\\x8a\\x11\"; select(undef, undef, undef, 0.2) }",
       1, "nothing came or went for 1 second", true},
      {"telnet download, file data streaming to a caller who takes it", "sz", "sz",
       "for (1 .. 8) { print \"\\0\" x 65536; select(undef, undef, undef, 0.25) }", 0, "", true},
  };
  support::TempDir bin;
  support::write_file(work_ + "/DATA.BIN", "data");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::write_file(bin.file(c.program),
                        std::string("#!/usr/bin/perl\n$| = 1;\n") + c.script + "\n");
    chmod(bin.file(c.program).c_str(), 0755);
    support::Caller dsz(support::program("dsz"),
                        {"port", "1", c.command, c.command[0] == 'r' ? "GOT.BIN" : "DATA.BIN"},
                        work_,
                        dsz_options(c.telnet, {"VNX_DSZ_IDLE=1", "VNX_DSZ_LIMIT=8",
                                            "PATH=" + bin.path() + ":/usr/bin:/bin"}));
    const int status = dsz.wait_exit(12000);
    EXPECT_EQ(status, c.exit) << dsz.stderr_text();
    if (*c.reason != '\0') {
      EXPECT_NE(dsz.stderr_text().find(c.reason), std::string::npos) << dsz.stderr_text();
    }
  }
}
