// The road of one request between callers on real connections: a request
// recorded, the owner told at log-in and uploading through dsz with the
// real lrzsz on the caller's end, the requester fetching the file.
//
// Tests that need dsz are skipped when it is not built.  The child-program
// tests run a stand-in dsz beside a copy of vnx, so that what the door gives
// the transfer program can be watched.

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "common/records.h"
#include "tests/e2e/road.h"
#include "tests/support/ansi.h"
#include "tests/support/caller.h"
#include "tests/support/console_peer.h"
#include "tests/support/files.h"
#include "tests/support/line_drain.h"
#include "tests/support/lrzsz_relay.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using support::Caller;
using support::Link;
using e2e::road::Board;
using e2e::road::Node;
using e2e::road::NodeOptions;
using e2e::road::Protocol;
using e2e::road::Transfer;
using e2e::road::awkward_bytes;
using e2e::road::in_use;
using e2e::road::kXModem;
using e2e::road::kYModem;
using e2e::road::kZModem;
using e2e::road::owner_to_menu;
using e2e::road::record_at;
using e2e::road::start_upload;
using e2e::road::upload_from_file_menu;
using e2e::road::walk_the_road;

// --- The board: the door's working directory and its nodes ---------------

std::string slip_bytes(const char* requester, const char* owner, const char* file,
                       int year = 1994, int month = 3, int day = 23) {
  return support::bytes_of(support::slip(requester, owner, file, year, month, day));
}

// A table file with `records` in slots 0 up, the rest free.
std::string table_bytes(const std::vector<std::string>& records) {
  std::string t;
  for (const std::string& r : records) t += r;
  t.resize(kSlipFileSize, '\0');
  return t;
}

bool have_dsz() { return support::file_exists(support::program("dsz")); }

#define NEED_DSZ()                                                      \
  do {                                                                  \
    if (!have_dsz()) GTEST_SKIP() << "dsz is not built in this tree";   \
  } while (0)

// --- A stand-in dsz beside a copy of vnx -----------------------------------

// vnx copied into a directory of its own with a shell script as its dsz.
struct FakeDsz {
  explicit FakeDsz(const std::string& script) {
    support::copy_program("vnx", bin.path());
    support::write_file(bin.file("dsz"), "#!/bin/sh\n" + script + "\n");
    chmod(bin.file("dsz").c_str(), 0755);
  }
  std::string vnx() const { return bin.file("vnx"); }
  std::string record() const { return bin.file("record"); }
  support::TempDir bin;
};

bool wait_for_file(const std::string& path, int ms) {
  long long end = monotonic_ms() + ms;
  while (!support::file_exists(path)) {
    if (monotonic_ms() > end) return false;
    usleep(10000);
  }
  return true;
}

bool process_gone(pid_t pid, int ms) {
  long long end = monotonic_ms() + ms;
  for (;;) {
    std::string stat = support::read_file("/proc/" + std::to_string(pid) + "/stat");
    // Gone, or a zombie waiting for its new parent to reap it.
    if (stat.empty() || stat.find(") Z ") != std::string::npos) return true;
    if (monotonic_ms() > end) return false;
    usleep(20000);
  }
}

// Alice has a return slip for GAME.ZIP in slot 0, and the file is there.
void slip_for_alice(Board& board, const std::string& content = "game data") {
  support::write_file(board.file("SLIPS.DAT"),
                      table_bytes({slip_bytes("ALICE ASKER", "Bob Owner", "GAME.ZIP")}));
  support::write_file(board.file("GAME.ZIP"), content);
}

// From log-in to the download question of Alice's slip, then D and `key`.
void to_download(Node& a, const std::string& key) {
  ASSERT_TRUE(a.see("There have been no requests..."));
  ASSERT_TRUE(a.see("(D)ownload (C)ontinue :"));
  a.send("d");
  ASSERT_TRUE(a.see("Enter Protocol:"));
  a.send(key);
}

TEST(TransferProgram, GetsFixedWordsTheCallersSocketAndTheLineKind) {
  Board board;
  slip_for_alice(board);
  FakeDsz fake(
      "printf '%s\\n' \"$*\" \"$VNX_LINE\" \"${VNX_LINE_HOSTED:-none}\" > \"$RECORD\"\n"
      "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1)\n"
      "printf '%s\\n' \"$in\" \"$out\" > \"$RECORD.fds\"\n"
      "open=\"\"; for fd in 3 4 5 6 7 8 9; do [ -e /proc/$$/fd/$fd ] && open=\"$open $fd\"; done\n"
      "printf 'open:%s\\n' \"$open\" > \"$RECORD.list\"\n"
      "printf '%s %s\\n' \"$VNX_STATUS_FD\" \"$(readlink /proc/$$/fd/3)\" > \"$RECORD.status\"\n"
      "cut -d' ' -f1,5 /proc/$$/stat > \"$RECORD.group\"\n"
      "exit 0");
  NodeOptions o;
  o.program = fake.vnx();
  o.env = {"RECORD=" + fake.record()};
  Node a(board, "Alice Asker", o);
  ASSERT_TRUE(a.started());
  to_download(a, "Z");
  ASSERT_TRUE(a.see("Transfer of [GAME.ZIP] Completed..."));
  ASSERT_TRUE(a.see("Termination of file completed..."));
  ASSERT_TRUE(a.see("Search Completed..."));
  a.send(" ");
  if (a.at_menu()) a.send("g");
  EXPECT_EQ(10, a.line().wait_exit());

  EXPECT_EQ("port 1 sZ GAME.ZIP\ntelnet\nnone\n", support::read_file(fake.record()))
      << "the door does the telnet work: the line is not a host's";
  std::string fds = support::read_file(fake.record() + ".fds");
  EXPECT_EQ(0u, fds.find("socket:")) << fds;
  EXPECT_NE(std::string::npos, fds.find("\nsocket:")) << fds;
  // Nothing else of the door's, not even the socket as the BBS gave it
  // (descriptor 3), reaches the child: descriptor 3 is its status pipe.
  EXPECT_EQ("open: 3\n", support::read_file(fake.record() + ".list"));
  EXPECT_EQ(0u, support::read_file(fake.record() + ".status").find("3 pipe:"))
      << support::read_file(fake.record() + ".status");
  std::string group = support::read_file(fake.record() + ".group");
  std::string pid = group.substr(0, group.find(' '));
  EXPECT_EQ(pid + " " + pid + "\n", group) << "a process group of its own";
  EXPECT_FALSE(support::file_exists(board.file("GAME.ZIP")));
  EXPECT_FALSE(in_use(board.read("SLIPS.DAT"), 0));
}

TEST(TransferProgram, RawLineOverStandardInputAndOutput) {
  Board board;
  slip_for_alice(board);
  FakeDsz fake("printf '%s\\n' \"$*\" \"$VNX_LINE\" \"$VNX_LINE_HOSTED\" > \"$RECORD\"; exit 0");
  NodeOptions o;
  o.link = Link::kStdio;
  o.program = fake.vnx();
  o.env = {"RECORD=" + fake.record()};
  Node a(board, "Alice Asker", o);
  ASSERT_TRUE(a.started());
  to_download(a, "x");
  ASSERT_TRUE(a.see("Termination of file completed..."));
  EXPECT_EQ("port 1 sx GAME.ZIP\nraw\n1\n", support::read_file(fake.record()))
      << "a BBS relays standard input and output";
}

TEST(TransferProgram, FailureKeepsTheSlipAndTheFile) {
  Board board;
  slip_for_alice(board);
  std::string slips = board.read("SLIPS.DAT");
  FakeDsz fake("exit 3");
  NodeOptions o;
  o.program = fake.vnx();
  Node a(board, "Alice Asker", o);
  ASSERT_TRUE(a.started());
  to_download(a, "y");
  ASSERT_TRUE(a.see("Transfer of [GAME.ZIP] was not completed..."));
  ASSERT_TRUE(a.see("Your return slip stays for another try..."));
  ASSERT_TRUE(a.see("Search Completed..."));
  EXPECT_EQ("game data", board.read("GAME.ZIP"));
  EXPECT_EQ(slips, board.read("SLIPS.DAT"));
}

// Appends what a raw console has been sent to *got, or waits a little
// when nothing has come.
void take_console_bytes(int console, std::string* got) {
  char buf[4096];
  const ssize_t n = recv(console, buf, sizeof buf, MSG_DONTWAIT);
  if (n > 0) {
    got->append(buf, static_cast<std::size_t>(n));
  } else {
    usleep(10000);
  }
}

// How many times `what` stands in `text`.
int times_in(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A program in the caller's place tells how far it has come on its status
// pipe, ten times a second here: a console attached meanwhile sees the
// latest line in the session's status, made harmless, at most once a
// second, and the line goes when the program ends.  Meanwhile a console
// cannot end the call under the program.
TEST(TransferProgram, ConsoleSeesItsProgressAtMostOnceASecond) {
  Board board;
  slip_for_alice(board);
  FakeDsz fake(
      "i=0; while [ $i -lt 30 ]; do\n"
      "  printf 'GAME.ZIP %d KiB of 30 KiB\\033[2J\\n' $i >&$VNX_STATUS_FD; i=$((i+1)); sleep 0.1\n"
      "done; exit 0");
  support::TempDir consoles;
  NodeOptions o;
  o.program = fake.vnx();
  o.env = {"VNX_CONSOLE_DIR=" + consoles.path()};
  Node a(board, "Alice Asker", o);
  ASSERT_TRUE(a.started());
  int console = support::raw_connect(consoles.file("node1.sock"));
  ASSERT_GE(console, 0);
  to_download(a, "z");
  // The console asks to end the call while the program runs.
  usleep(500 * 1000);
  const std::string hang_up = support::frame('H', "");
  ASSERT_EQ(write(console, hang_up.data(), hang_up.size()), static_cast<ssize_t>(hang_up.size()));
  const long long start = monotonic_ms();
  std::string got;
  int told = 0;  // status frames that carry a progress line
  bool ended = false;
  while (!ended && monotonic_ms() - start < 20000) {
    take_console_bytes(console, &got);
    told = times_in(got, "activity=GAME.ZIP");
    // The program's end: a whole status without a progress line after
    // one with.
    const std::size_t last_status = got.rfind("node=");
    const std::size_t pid = got.find("pid=", last_status == std::string::npos ? 0 : last_status);
    ended = told > 0 && last_status > got.rfind("activity=") && pid != std::string::npos &&
            got.find('\n', pid) != std::string::npos;
  }
  const long long seconds = (monotonic_ms() - start) / 1000 + 1;
  close(console);
  EXPECT_TRUE(ended) << got;
  EXPECT_GE(told, 1) << got;
  EXPECT_LE(told, seconds + 1) << "at most once a second";
  EXPECT_EQ(got.find("\x1B[2J"), std::string::npos) << "shown harmless";
  EXPECT_NE(got.find("a program has the caller's line"), std::string::npos) << got;
  ASSERT_TRUE(a.see("Transfer of [GAME.ZIP] Completed...")) << "the call went on";
}

TEST(TransferProgram, HangUpDuringATransferStopsItsWholeGroup) {
  Board board;
  slip_for_alice(board);
  FakeDsz fake(
      "sleep 60 &\n"
      "echo $$ $! > \"$RECORD.tmp\"; mv \"$RECORD.tmp\" \"$RECORD\"\n"
      "wait");
  NodeOptions o;
  o.program = fake.vnx();
  o.env = {"RECORD=" + fake.record()};
  Node a(board, "Alice Asker", o);
  ASSERT_TRUE(a.started());
  std::string slips = board.read("SLIPS.DAT");
  to_download(a, "z");
  ASSERT_TRUE(wait_for_file(fake.record(), 10000));
  pid_t shell = 0, sleeper = 0;
  ASSERT_EQ(2, std::sscanf(support::read_file(fake.record()).c_str(), "%d %d", &shell, &sleeper));
  kill(a.line().pid(), SIGHUP);
  EXPECT_EQ(1, a.line().wait_exit(10000));
  EXPECT_TRUE(process_gone(shell, 5000));
  EXPECT_TRUE(process_gone(sleeper, 5000)) << "the transfer's own children go too";
  EXPECT_EQ(slips, board.read("SLIPS.DAT"));
  EXPECT_TRUE(support::file_exists(board.file("GAME.ZIP")));
}

TEST(TransferProgram, OnATerminalTheTransferMayReadIt) {
  // A BBS that runs doors on a pty: the transfer program, in a process
  // group of its own, must be the terminal's foreground to read it.
  Board board;
  slip_for_alice(board);
  FakeDsz fake("IFS= read -r typed; printf '%s\\n' \"$typed\" \"$VNX_LINE\" > \"$RECORD\"; exit 0");
  NodeOptions o;
  o.link = Link::kPty;
  o.program = fake.vnx();
  o.env = {"RECORD=" + fake.record()};
  Node a(board, "Alice Asker", o);
  ASSERT_TRUE(a.started());
  to_download(a, "z");
  ASSERT_TRUE(a.see("to abort"));
  a.send("from the caller\n");
  ASSERT_TRUE(a.see("Termination of file completed..."));
  EXPECT_EQ("from the caller\nraw\n", support::read_file(fake.record()));
  ASSERT_TRUE(a.see("Search Completed..."));
  a.send(" ");
  if (a.at_menu()) a.send("g");
  EXPECT_EQ(10, a.line().wait_exit());
}

TEST(TransferProgram, SecondComPortMakesPortTwo) {
  Board board;
  slip_for_alice(board);
  FakeDsz fake("printf '%s\\n' \"$*\" > \"$RECORD\"; exit 0");
  NodeOptions o;
  o.program = fake.vnx();
  o.port = 1;  // COM2
  o.env = {"RECORD=" + fake.record()};
  Node a(board, "Alice Asker", o);
  ASSERT_TRUE(a.started());
  to_download(a, "Y");
  ASSERT_TRUE(a.see("Termination of file completed..."));
  EXPECT_EQ("port 2 sY GAME.ZIP\n", support::read_file(fake.record()));
}

// --- Real transfers through dsz and lrzsz ----------------------------------

void download_at_login(Link link, const Protocol& p) {
  Board board;
  std::string content = awkward_bytes(16384);  // a multiple of 128: XModem adds nothing
  slip_for_alice(board, content);
  NodeOptions o;
  o.link = link;
  Node a(board, "Alice Asker", o);
  ASSERT_TRUE(a.started());
  to_download(a, p.key);
  ASSERT_TRUE(a.line().expect("to abort\n\r"));
  support::TempDir mine;
  Transfer r = a.transfer(p.receive, mine.path());
  EXPECT_EQ(0, r.status) << r.errors;
  EXPECT_TRUE(support::read_file(mine.file("GAME.ZIP")) == content) << "the file arrives whole";
  ASSERT_TRUE(a.see("Termination of file completed..."));
  ASSERT_TRUE(a.see("Search Completed..."));
  a.send(" ");
  if (a.at_menu()) a.send("g");
  EXPECT_EQ(10, a.line().wait_exit());
  EXPECT_FALSE(support::file_exists(board.file("GAME.ZIP"))) << "fetched once, then deleted";
  EXPECT_FALSE(in_use(board.read("SLIPS.DAT"), 0)) << "the slip is freed";
  EXPECT_EQ(kSlipFileSize, board.read("SLIPS.DAT").size());
}

TEST(RealTransfer, YModemDownloadOverTelnet) {
  NEED_DSZ();
  download_at_login(Link::kSocket, kYModem);
}

TEST(RealTransfer, XModemDownloadOverStandardIo) {
  NEED_DSZ();
  download_at_login(Link::kStdio, kXModem);
}

// A sysop attached during a real download sees on the console how far it
// has come, with either of dsz's engines: the file, the bytes of all, the
// rate, at most once a second.
TEST(RealTransfer, ConsoleSeesTheDownloadMove) {
  NEED_DSZ();
  for (const char* engine : {"own", "lrzsz"}) {
    SCOPED_TRACE(engine);
    Board board;
    const std::string content = awkward_bytes(6 << 20);
    slip_for_alice(board, content);
    support::TempDir consoles;
    NodeOptions o;
    o.link = Link::kStdio;
    o.env = {"VNX_CONSOLE_DIR=" + consoles.path(), std::string("VNX_DSZ_ENGINE=") + engine};
    Node a(board, "Alice Asker", o);
    ASSERT_TRUE(a.started());
    const int console = support::raw_connect(consoles.file("node1.sock"));
    ASSERT_GE(console, 0);
    ASSERT_TRUE(a.see("There have been no requests..."));
    ASSERT_TRUE(a.see("(D)ownload (C)ontinue :"));
    std::atomic<bool> done{false};
    std::string seen;
    std::thread watcher([&] {
      while (!done) take_console_bytes(console, &seen);
    });
    // Nothing here may return while the watcher runs.
    a.send("d");
    const bool begun = a.see("Enter Protocol:") && (a.send(kXModem.key), a.line().expect("to abort\n\r"));
    EXPECT_TRUE(begun);
    const long long start = monotonic_ms();
    support::TempDir mine;
    Transfer r;
    if (begun) r = a.transfer(kXModem.receive, mine.path());
    const long long seconds = (monotonic_ms() - start) / 1000 + 1;
    usleep(300 * 1000);
    done = true;
    watcher.join();
    close(console);
    EXPECT_EQ(0, r.status) << r.errors;
    const int told = times_in(seen, "activity=GAME.ZIP ");
    EXPECT_GE(told, 1) << seen;
    EXPECT_LE(told, seconds + 1) << "at most once a second";
    EXPECT_NE(seen.find(" of 6.0 MiB, "), std::string::npos) << seen;
    EXPECT_NE(seen.find("/s"), std::string::npos) << seen;
  }
}

TEST(RealTransfer, ZModemDownloadOverTelnet) {
  NEED_DSZ();
  download_at_login(Link::kSocket, kZModem);
}

TEST(RealTransfer, CallerCancellingTheDownloadKeepsSlipAndFile) {
  NEED_DSZ();
  Board board;
  slip_for_alice(board, awkward_bytes(4096));
  std::string slips = board.read("SLIPS.DAT");
  Node a(board, "Alice Asker");
  ASSERT_TRUE(a.started());
  to_download(a, "y");
  ASSERT_TRUE(a.line().expect("to abort\n\r"));
  a.send(std::string(10, '\x18') + std::string(10, '\b'));
  ASSERT_TRUE(a.see("Transfer of [GAME.ZIP] was not completed...", 90000));
  ASSERT_TRUE(a.see("Search Completed..."));
  EXPECT_EQ(slips, board.read("SLIPS.DAT"));
  EXPECT_EQ(awkward_bytes(4096), board.read("GAME.ZIP"));
}

// A web terminal's ZModem cancel, 5 CAN and 5 BS, while the door's sender
// streams the file: lrzsz's sz alone would carry on until the idle limit.
TEST(RealTransfer, WebTerminalsShortCancelEndsAStreamingDownloadAtOnce) {
  NEED_DSZ();
  Board board;
  slip_for_alice(board, awkward_bytes(4 << 20));
  std::string slips = board.read("SLIPS.DAT");
  Node a(board, "Alice Asker");
  ASSERT_TRUE(a.started());
  to_download(a, "z");
  ASSERT_TRUE(a.line().expect("rz\r"));
  a.send("**\x18" "B0100000023be50\r\x8a\x11");  // ZRINIT
  ASSERT_TRUE(a.line().expect("*\x18"));            // ZFILE
  a.send("**\x18" "B0900000000a87c\r\x8a\x11");  // ZRPOS 0: the data streams
  const long long cancelled = monotonic_ms();
  {
    // The caller's program takes the data as fast as it comes, cancels,
    // and stops reading before the door speaks again (dsz first waits for
    // half a second of quiet).
    support::LineDrain reader(a.line().fd());
    usleep(50 * 1000);
    a.send(std::string(5, '\x18') + std::string(5, '\b'));
    usleep(250 * 1000);
  }
  ASSERT_TRUE(a.see("Transfer of [GAME.ZIP] was not completed...", 20000));
  EXPECT_LT(monotonic_ms() - cancelled, 8000) << "ended by the cancel, not the idle limit";
  ASSERT_TRUE(a.see("Search Completed..."));
  EXPECT_EQ(slips, board.read("SLIPS.DAT"));
  EXPECT_EQ(awkward_bytes(4 << 20), board.read("GAME.ZIP"));
}

TEST(RealTransfer, LineDroppedInTheTransferLosesNothing) {
  NEED_DSZ();
  Board board;
  slip_for_alice(board, awkward_bytes(4096));
  std::string slips = board.read("SLIPS.DAT");
  Node a(board, "Alice Asker");
  ASSERT_TRUE(a.started());
  to_download(a, "z");
  ASSERT_TRUE(a.line().expect("to abort\n\r"));
  a.line().hang_up();
  EXPECT_EQ(1, a.line().wait_exit(90000));
  EXPECT_EQ(slips, board.read("SLIPS.DAT"));
  EXPECT_EQ(awkward_bytes(4096), board.read("GAME.ZIP"));
}

TEST(RealTransfer, HangUpLeavesNoTransferProcessBehind) {
  NEED_DSZ();
  struct Case {
    const char* what;
    const char* stand_in_sz;  // "" for lrzsz's own
    int signal;               // how the BBS tells the door
    int status;               // the door's exit status
  };
  const Case cases[] = {
      {"lrzsz's sz, the caller's receiver has stopped reading", "", SIGHUP, 1},
      {"a sender that ignores SIGTERM and SIGHUP", "trap '' TERM HUP; while :; do sleep 0.05; done",
       SIGHUP, 1},
      // WWIV kills the door outright about a second after a hang-up.
      {"the door killed outright", "", SIGKILL, 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    slip_for_alice(board, awkward_bytes(4 << 20));
    support::TempDir bin;
    NodeOptions o;
    o.link = Link::kStdio;
    if (*c.stand_in_sz != '\0') {
      support::write_file(bin.file("sz"), std::string("#!/bin/sh\n") + c.stand_in_sz + "\n");
      chmod(bin.file("sz").c_str(), 0755);
      const char* path = std::getenv("PATH");
      o.env = {"PATH=" + bin.path() + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
    }
    Node a(board, "Alice Asker", o);
    ASSERT_TRUE(a.started());
    to_download(a, "z");
    ASSERT_TRUE(a.line().expect("to abort\n\r"));
    usleep(300 * 1000);  // the caller reads nothing more: the line fills up
    const long long hung_up = monotonic_ms();
    kill(a.line().pid(), c.signal);
    EXPECT_EQ(c.status, a.line().wait_exit(10000));
    const long long door_gone = monotonic_ms();
    EXPECT_LT(door_gone - hung_up, 1500) << "the door ends promptly";
    while (support::processes_in(board.dir.path()) > 0 && monotonic_ms() < door_gone + 500) {
      usleep(10 * 1000);
    }
    EXPECT_EQ(support::processes_in(board.dir.path()), 0) << "a transfer process outlived the door";
  }
}

TEST(RealTransfer, WithoutLrzszTheDownloadFailsAndNothingIsLost) {
  NEED_DSZ();
  Board board;
  slip_for_alice(board);
  std::string slips = board.read("SLIPS.DAT");
  support::TempDir empty_path;
  NodeOptions o;
  o.env = {"PATH=" + empty_path.path(), "VNX_DSZ_ENGINE=lrzsz"};
  Node a(board, "Alice Asker", o);
  ASSERT_TRUE(a.started());
  to_download(a, "z");
  ASSERT_TRUE(a.see("Transfer of [GAME.ZIP] was not completed...", 30000));
  EXPECT_EQ(slips, board.read("SLIPS.DAT"));
  EXPECT_EQ("game data", board.read("GAME.ZIP"));
}

// --- The whole road ----------------------------------------------------------

void road(Link link, const Protocol& up, const Protocol& down) {
  Board board;
  NodeOptions o;
  o.link = link;
  walk_the_road(board, o, up, down);
}

TEST(Road, ZModemUpYModemDownOverTelnet) {
  NEED_DSZ();
  road(Link::kSocket, kZModem, kYModem);
}

TEST(Road, ZModemUpXModemDownOverStandardIo) {
  NEED_DSZ();
  road(Link::kStdio, kZModem, kXModem);
}

TEST(Road, FailedUploadKeepsTheRequest) {
  NEED_DSZ();
  Board board;
  support::write_file(board.file("REQUESTS.DAT"),
                      table_bytes({slip_bytes("Alice Asker", "Bob Owner", "GAME.ZIP")}));
  std::string requests = board.read("REQUESTS.DAT");
  Node b(board, "Bob Owner");
  ASSERT_NO_FATAL_FAILURE(owner_to_menu(b));
  ASSERT_NO_FATAL_FAILURE(start_upload(b, kZModem));
  b.send(std::string(10, '\x18') + std::string(10, '\b'));  // the caller gives up
  ASSERT_TRUE(b.see("was not completed, no slip written...", 90000));
  ASSERT_TRUE(b.see("Press any key to continue..."));
  b.send(" ");
  ASSERT_TRUE(b.at_menu());
  EXPECT_EQ(10, b.leave());
  EXPECT_EQ(requests, board.read("REQUESTS.DAT"));
  EXPECT_FALSE(support::file_exists(board.file("SLIPS.DAT")));
  EXPECT_FALSE(support::file_exists(board.file("GAME.ZIP")));
}

TEST(Road, SenderNamingAnotherFileOrAPathStillFillsTheRequestedName) {
  NEED_DSZ();
  Board board;
  support::write_file(board.file("REQUESTS.DAT"),
                      table_bytes({slip_bytes("Alice Asker", "Bob Owner", "GAME.ZIP")}));
  Node b(board, "Bob Owner");
  ASSERT_NO_FATAL_FAILURE(owner_to_menu(b));
  std::string content = awkward_bytes(3000);
  upload_from_file_menu(b, kZModem, "VNX.DAT", content);
  ASSERT_TRUE(b.see("Creating completed request slip of [GAME.ZIP]"));
  EXPECT_TRUE(board.read("GAME.ZIP") == content);
  EXPECT_EQ(support::owner_directory({"Bob Owner", "Carol Lister"}), board.read("VNX.DAT"));
}

TEST(Road, SenderNamingAPathOutsideWritesNothingThere) {
  NEED_DSZ();
  Board board;
  support::write_file(board.file("REQUESTS.DAT"),
                      table_bytes({slip_bytes("Alice Asker", "Bob Owner", "GAME.ZIP")}));
  Node b(board, "Bob Owner");
  ASSERT_NO_FATAL_FAILURE(owner_to_menu(b));
  ASSERT_NO_FATAL_FAILURE(start_upload(b, kZModem));
  // The sender gives the name "../../NAME": two levels up from wherever
  // the door receives is outside the board.
  support::TempDir mine;
  std::string name = "VNXESC" + std::to_string(getpid()) + ".ZIP";
  ASSERT_EQ(0, system(("mkdir -p " + mine.file("a/b")).c_str()));
  support::write_file(mine.file(name), "escape");
  Transfer r =
      b.transfer({"sz", "-q", "-b", "-f", "../../" + name}, mine.file("a/b"));
  (void)r;
  ASSERT_TRUE(b.see("Press any key to continue...", 60000));
  std::string parent = board.dir.path().substr(0, board.dir.path().rfind('/'));
  EXPECT_FALSE(support::file_exists(parent + "/" + name));
  EXPECT_FALSE(support::file_exists(board.file(name)));
  // Either the name was refused (the request stays) or the file went in
  // under the requested name; nothing else.
  if (in_use(board.read("REQUESTS.DAT"), 0)) {
    EXPECT_FALSE(support::file_exists(board.file("GAME.ZIP")));
  } else {
    EXPECT_EQ("escape", board.read("GAME.ZIP"));
  }
}

TEST(Road, FileAlreadyHereIsSentAndStays) {
  NEED_DSZ();
  Board board;
  std::string content = awkward_bytes(5000);
  support::write_file(board.file("Found.Zip"), content);  // found whatever its letter case
  support::write_file(board.file("SLIPS.DAT"),
                      table_bytes({slip_bytes("DAVE", "Bob Owner", "FOUND.ZIP")}));
  std::string slips = board.read("SLIPS.DAT");
  Node a(board, "Alice Asker");
  ASSERT_TRUE(a.started());
  ASSERT_TRUE(a.see("Search Completed..."));  // none of the slips is Alice's
  a.send(" ");
  NEED_MENU(a);
  a.send("rl");
  ASSERT_TRUE(a.see("to request from? "));
  a.send("1\rn");
  ASSERT_TRUE(a.see("Enter File To Request:"));
  a.send("found.zip\r");
  ASSERT_TRUE(a.see("Found File [ Found.Zip ], Requested file already exist's,"));
  ASSERT_TRUE(a.see("Would you like to download file (Y/n):"));
  a.send("y");
  ASSERT_TRUE(a.see("Final Path [ " + board.dir.path() + "/Found.Zip"));
  ASSERT_TRUE(a.see("Enter Protocol:"));
  a.send("z");
  ASSERT_TRUE(a.line().expect("to abort\n\r"));
  support::TempDir mine;
  Transfer r = a.transfer(kZModem.receive, mine.path());
  EXPECT_EQ(0, r.status) << r.errors;
  EXPECT_TRUE(support::read_file(mine.file("Found.Zip")) == content);
  ASSERT_TRUE(a.see("Transfer of [Found.Zip] Completed..."));
  a.send(" ");  // the silent wait after the offer
  ASSERT_TRUE(a.see("Press any key to continue..."));
  a.send(" ");
  ASSERT_TRUE(a.at_menu());
  EXPECT_EQ(10, a.leave());
  EXPECT_TRUE(board.read("Found.Zip") == content) << "a found file stays";
  EXPECT_EQ(slips, board.read("SLIPS.DAT")) << "and frees no slip";
  EXPECT_FALSE(support::file_exists(board.file("REQUESTS.DAT"))) << "nothing is requested";
}

TEST(Road, NodesRequestingAtOnceLoseNoRequest) {
  Board board;
  constexpr int kCallers = 6;
  std::vector<std::unique_ptr<Node>> nodes;
  for (int i = 0; i < kCallers; ++i) {
    nodes.push_back(std::make_unique<Node>(board, "Caller " + std::to_string(i)));
    ASSERT_TRUE(nodes.back()->started());
    ASSERT_TRUE(nodes.back()->see("have been filled..."));
    nodes.back()->send(" ");
  }
  if (!nodes[0]->at_menu()) GTEST_SKIP() << "the main menu is not built in this tree";
  for (int i = 1; i < kCallers; ++i) ASSERT_TRUE(nodes[i]->at_menu());
  // Everyone reaches the name prompt, then all type at once.
  for (auto& n : nodes) {
    n->send("rl");
    ASSERT_TRUE(n->see("to request from? "));
    n->send("1\rn");
    ASSERT_TRUE(n->see("Enter File To Request:"));
  }
  for (int i = 0; i < kCallers; ++i) {
    nodes[i]->send("FILE" + std::to_string(i) + ".ZIP\r ");
  }
  for (auto& n : nodes) {
    ASSERT_TRUE(n->see("Sending Request Slip To Owner..."));
    n->send("n ");
    ASSERT_TRUE(n->at_menu());
    EXPECT_EQ(10, n->leave());
  }
  std::string requests = board.read("REQUESTS.DAT");
  std::vector<std::string> files;
  for (int slot = 0; slot < kSlipSlots; ++slot) {
    if (in_use(requests, slot)) {
      files.push_back(support::field_string(record_at(requests, slot).RequestedFile, 13));
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> want;
  for (int i = 0; i < kCallers; ++i) want.push_back("FILE" + std::to_string(i) + ".ZIP");
  EXPECT_EQ(want, files);
}

}  // namespace
