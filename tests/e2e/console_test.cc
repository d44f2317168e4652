// The sysop's console attached to a running session through the session's
// real socket: `vnx -watch` on a pty, the caller on a socket pair.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ansi.h"
#include "tests/support/caller.h"
#include "tests/support/console_peer.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using support::frame;
using support::raw_connect;

// The mirrored screen without the status line, which the client redraws
// (between ESC 7 and ESC 8) whenever it changes, even inside a word.
std::string mirrored_screen(const std::string& out) {
  std::string r;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 2, "\x1b" "7") == 0) {
      std::size_t end = out.find("\x1b" "8", i + 2);
      if (end == std::string::npos) break;
      i = end + 1;
      continue;
    }
    r += out[i];
  }
  return r;
}

bool mirror_shows(support::Caller& w, const std::string& text, int timeout_ms = 10000) {
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    if (mirrored_screen(w.output()).find(text) != std::string::npos) return true;
    w.drain(50);
  }
  return false;
}


using support::Caller;
using support::Link;
using support::Options;
using support::TempDir;

// The PC attribute an ANSI terminal shows at `at` in `out`, from the SGR
// sequences before it (only what the toolkit sends: 0, 1, 5, 30-37, 40-47).
int attr_at(const std::string& out, std::size_t at) {
  static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int attr = 7;
  for (std::size_t i = 0; i + 1 < at; ++i) {
    if (out[i] != '\x1b' || out[i + 1] != '[') continue;
    std::size_t end = out.find_first_of("ABCDHJKfmrsu", i + 2);
    if (end == std::string::npos || end >= at) break;
    if (out[end] == 'm') {
      std::string params = out.substr(i + 2, end - i - 2);
      if (params.empty()) params = "0";
      std::size_t p = 0;
      while (p <= params.size()) {
        std::size_t semi = params.find(';', p);
        if (semi == std::string::npos) semi = params.size();
        int v = std::atoi(params.substr(p, semi - p).c_str());
        if (v == 0) attr = 7;
        else if (v == 1) attr |= 0x08;
        else if (v == 5) attr |= 0x80;
        else if (v >= 30 && v <= 37) attr = (attr & ~0x07) | kPc[v - 30];
        else if (v >= 40 && v <= 47) attr = (attr & ~0x70) | (kPc[v - 40] << 4);
        p = semi + 1;
      }
    }
    i = end;
  }
  return attr;
}

// The attribute in force where `text` first appears after `from`; -1 when
// it does not appear.
int attr_of(const std::string& out, const std::string& text, std::size_t from = 0) {
  std::size_t at = out.find(text, from);
  return at == std::string::npos ? -1 : attr_at(out, at);
}

// The console's screen without its status line, which it draws between
// ESC 7 and ESC 8 (cursor and attribute saved and restored).
std::string without_status(const std::string& out) {
  std::string r;
  std::size_t at = 0;
  for (;;) {
    std::size_t open = out.find("\x1b" "7", at);
    if (open == std::string::npos) break;
    std::size_t close = out.find("\x1b" "8", open);
    if (close == std::string::npos) break;
    r.append(out, at, open - at);
    at = close + 2;
  }
  r.append(out, at, std::string::npos);
  return r;
}

// A node with a caller on a socket pair and its console socket directory.
class Console : public ::testing::Test {
 protected:
  Console() : sockets_(dir_.file("consoles")) {}

  void SetUp() override {
    support::write_file(dir_.file("DOOR32.SYS"), support::door32(2, 3, "Jane Caller", 60, 1));
    support::write_file(dir_.file("VNXCFG.DAT"), support::default_config());
  }

  std::vector<std::string> env() const { return {"VNX_CONSOLE_DIR=" + sockets_}; }

  // Starts the door; true once its console socket is there.
  // `real_pauses`: a page rings for its real half minute.
  bool start_door(std::vector<std::string> extra = {}, bool real_pauses = false) {
    std::vector<std::string> args = {dir_.path(), "-log", dir_.file("session.log")};
    args.insert(args.end(), extra.begin(), extra.end());
    Options o;
    o.delay_scale_zero = !real_pauses;
    o.env = env();
    door_ = std::make_unique<Caller>(support::program("vnx"), args, dir_.path(), o);
    return door_->expect("Press Any Key") && wait_for_file(sockets_ + "/node1.sock");
  }

  static bool wait_for_file(const std::string& path) {
    for (int i = 0; i < 500; ++i) {
      if (support::file_exists(path)) return true;
      usleep(10000);
    }
    return false;
  }

  // Starts `vnx -watch ARGS` on a pty with a UTF-8 locale (or `locale`).
  std::unique_ptr<Caller> watch(std::vector<std::string> args = {"1"},
                                const std::string& locale = "C.UTF-8") {
    args.insert(args.begin(), "-watch");
    Options o;
    o.link = Link::kPty;
    o.env = env();
    o.env.push_back("LC_ALL=" + locale);
    return std::make_unique<Caller>(support::program("vnx"), args, dir_.path(), o);
  }

  std::string log() const { return support::read_file(dir_.file("session.log")); }

  // The caller goes from the start-up screen to the menu and pages the
  // sysop; true once the page rings.
  bool caller_pages() {
    door_->send("k ");
    if (!door_->expect("Command")) return false;
    door_->send("P");
    if (!door_->expect("Reason for chat")) return false;
    door_->send("need help\r");
    return door_->expect("Paging the sysop");
  }

  // The minutes the console's status line shows last.
  static int shown_minutes(const std::string& out) {
    std::size_t at = out.rfind(" min left");
    if (at == std::string::npos) return -1;
    std::size_t start = out.rfind(' ', at - 1);
    return std::atoi(out.substr(start + 1, at - start - 1).c_str());
  }

  TempDir dir_;
  std::string sockets_;
  std::unique_ptr<Caller> door_;
};

TEST_F(Console, MirrorsTheCallersScreenInUtf8WithWhoIsOn) {
  support::write_file(dir_.file("VNX.ANS"), "\xC4\xB3\xE1 \x01\r\n");
  ASSERT_TRUE(start_door());
  auto w = watch();
  // What the caller saw before the console came is replayed.
  EXPECT_TRUE(w->expect("\xE2\x94\x80\xE2\x94\x82\xC3\x9F \xE2\x98\xBA"));  // ─│ß ☺
  EXPECT_TRUE(w->expect("Press Any Key To Continue"));
  EXPECT_TRUE(w->expect("Node 1  Jane Caller  "));
  EXPECT_TRUE(w->expect(" min left"));
  // What comes later is mirrored as it is sent: the caller's key ends the
  // (otherwise empty) session, and the console says how.
  door_->send("x G");
  EXPECT_TRUE(w->expect("Checking Requests"));
  EXPECT_EQ(door_->wait_exit(), 10);
  EXPECT_TRUE(w->expect("ended with errorlevel 10"));
  EXPECT_EQ(w->wait_exit(), 0);
  EXPECT_FALSE(support::file_exists(sockets_ + "/node1.sock")) << "the socket is removed";
}

// A drop-file name that carries a window title and an 8-bit CSI, and a
// caller who types C1 bytes into the chat: on a console whose terminal is
// not UTF-8 none of it arrives as a command.
TEST_F(Console, NamesAndChatReachAConsoleThatIsNotUtf8AsText) {
  support::write_file(dir_.file("DOOR32.SYS"),
                      support::door32(2, 3, "Jane\x1B]0;pwn\x07\x9B" "2J", 60, 1));
  ASSERT_TRUE(start_door());
  auto w = watch({"1"}, "C");
  ASSERT_TRUE(w->expect("Node 1  Jane.]0;pwn.?2J  "));
  door_->send(" ");
  ASSERT_TRUE(door_->expect("have been filled"));
  ASSERT_TRUE(w->expect("have been filled"));
  w->send("c");
  ASSERT_TRUE(door_->expect("chat with you."));
  door_->send("\x9B" "2J\x9D" "0;t\x9C" "end");
  ASSERT_TRUE(w->expect("?2J?0;t?end"));
  w->send("\x1b");
  ASSERT_TRUE(door_->expect("Chat ended."));
  door_->send(" G");
  EXPECT_EQ(door_->wait_exit(), 10);
  w->wait_exit();
  const std::string& seen = w->output();
  for (const char* command : {"\x1B]", "\x1BP", "\x9B", "\x9C", "\x9D", "\x07"}) {
    EXPECT_EQ(seen.find(command), std::string::npos) << static_cast<int>(command[0]);
  }
  // The caller's own terminal shows the name as text too.
  EXPECT_EQ(door_->output().find("\x1B]"), std::string::npos);
}

TEST_F(Console, ChatStartedFromTheConsoleShowsEachTypistInTheirColour) {
  std::string config = support::default_config();
  config[42] = '\x1E';  // the caller types yellow on blue
  support::write_file(dir_.file("VNXCFG.DAT"), config);
  ASSERT_TRUE(start_door());
  auto w = watch();
  ASSERT_TRUE(w->expect("Press Any Key"));
  door_->set_mark();
  w->send("c");
  ASSERT_TRUE(door_->expect("The sysop is here to chat with you."));
  ASSERT_TRUE(w->expect("CHAT with Jane Caller"));
  w->send("Hi there\r");
  ASSERT_TRUE(door_->expect("Hi there\r\n"));
  door_->send("hello sysop");
  ASSERT_TRUE(door_->expect("hello sysop"));
  const std::string& seen = door_->output();
  EXPECT_EQ(attr_of(seen, "Hi there"), 0x15);
  EXPECT_EQ(attr_of(seen, "hello sysop"), 0x1E);
  // The console shows the same screen in the same colours.
  for (int i = 0; i < 50 && without_status(w->output()).find("hello sysop") == std::string::npos;
       ++i) {
    w->drain(20);
  }
  std::string screen = without_status(w->output());
  EXPECT_EQ(attr_of(screen, "Hi there"), 0x15);
  EXPECT_EQ(attr_of(screen, "hello sysop"), 0x1E);

  w->send("\x1b");  // ESC ends the chat
  ASSERT_TRUE(door_->expect("Chat ended."));
  // The caller's keys went to the chat, not to the prompt: the door still
  // waits for its key.
  EXPECT_EQ(door_->drain(300).find("Checking Requests"), std::string::npos);
  door_->send("k G");
  EXPECT_EQ(door_->wait_exit(), 10);
  std::string l = log();
  EXPECT_NE(l.find("SysOp Entering system chat mode"), std::string::npos) << l;
  EXPECT_NE(l.find("Terminating SysOp chat mode"), std::string::npos) << l;
  EXPECT_EQ(l.find("hello sysop"), std::string::npos) << "no typing in the log";
  EXPECT_EQ(l.find("Hi there"), std::string::npos);
}

TEST_F(Console, InvisibleChatColourGivesWayToTheDefault) {
  // The editor's default caller colour 0x11 is blue on blue.
  ASSERT_TRUE(start_door());
  auto w = watch();
  ASSERT_TRUE(w->expect("Press Any Key"));
  w->send("c");
  ASSERT_TRUE(door_->expect("chat with you."));
  door_->send("abc");
  ASSERT_TRUE(door_->expect("abc"));
  EXPECT_EQ(attr_of(door_->output(), "abc"), 15);
}

TEST_F(Console, PageAnsweredIntoChatAndBackToTheMenu) {
  ASSERT_TRUE(start_door({}, true));
  auto w = watch();
  ASSERT_TRUE(w->expect("Press Any Key"));
  ASSERT_TRUE(caller_pages());
  EXPECT_TRUE(mirror_shows(*w, "need help")) << "the reason is on the mirrored screen";
  ASSERT_TRUE(w->expect("PAGING YOU"));
  door_->set_mark();
  w->send("a");
  ASSERT_TRUE(door_->expect("The sysop is here to chat with you."));
  w->send("How can I help?");
  ASSERT_TRUE(door_->expect("How can I help?"));
  door_->send("thanks");
  ASSERT_TRUE(door_->expect("thanks"));
  EXPECT_EQ(attr_of(door_->output(), "How can I help?"), 0x15);
  EXPECT_EQ(attr_of(door_->output(), "thanks"), 15) << "0x11 would be blue on blue";
  w->send("\x1b");
  ASSERT_TRUE(door_->expect("Chat ended."));
  ASSERT_TRUE(door_->expect("Command"));
  EXPECT_EQ(door_->since_mark().find("not available"), std::string::npos);
  door_->send("G");
  EXPECT_EQ(door_->wait_exit(), 10);
  std::string l = log();
  std::size_t page = l.find("User requesting chat with SysOp");
  std::size_t start = l.find("SysOp Entering system chat mode");
  std::size_t end = l.find("Terminating SysOp chat mode");
  EXPECT_NE(page, std::string::npos) << l;
  EXPECT_LT(page, start);
  EXPECT_LT(start, end);
  EXPECT_NE(end, std::string::npos) << l;
  EXPECT_EQ(l.find("need help"), std::string::npos) << "the caller's reason stays out: " << l;
}

TEST_F(Console, StatusLineFitsTheConsolesWidthWordsBeforeKeys) {
  ASSERT_TRUE(start_door({}, true));
  auto w = watch();  // a pty that gives no size: 80 columns
  ASSERT_TRUE(w->expect("Press Any Key"));
  EXPECT_TRUE(w->expect("R return  Q detach"));
  ASSERT_TRUE(caller_pages());
  EXPECT_TRUE(w->expect("PAGING YOU: A answers  C  +/-  H  R  Q"));
  // Narrowed to 40 columns: the words go, the keys stay.
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 40;
  ASSERT_EQ(ioctl(w->fd(), TIOCSWINSZ, &ws), 0);
  EXPECT_TRUE(w->expect(" | PAGE: A C H R Q"));
  w->send("a");
  ASSERT_TRUE(door_->expect("The sysop is here to chat with you."));
  w->send("\x1b");
  ASSERT_TRUE(door_->expect("Chat ended."));
  door_->send("G");
  EXPECT_EQ(door_->wait_exit(), 10);
}

TEST_F(Console, LocalSessionsPageRingsTheLocalBell) {
  Options o;
  o.link = Link::kStdio;
  o.env = env();
  Caller door(support::program("vnx"), {"-local"}, dir_.path(), o);
  ASSERT_TRUE(door.expect("name: "));
  door.send("Jane\r");
  ASSERT_TRUE(door.expect("Press Any Key"));
  door.send("k P");
  ASSERT_TRUE(door.expect("Reason for chat"));
  door.send("why\r");
  ASSERT_TRUE(door.expect("Paging the sysop"));
  ASSERT_TRUE(door.expect("not available"));
  EXPECT_NE(door.output().find('\a', door.output().find("Paging the sysop")), std::string::npos);
  door.send("x G");
  EXPECT_EQ(door.wait_exit(), 10);
}

TEST_F(Console, TimeGivenShowsInTheMenuPrompt) {
  ASSERT_TRUE(start_door());
  door_->send("k ");
  ASSERT_TRUE(door_->expect("Command"));
  std::string prompt = support::strip_ansi(door_->output());
  std::size_t at = prompt.rfind("(Time ");
  ASSERT_NE(at, std::string::npos);
  int before = std::atoi(prompt.c_str() + at + 6);
  auto w = watch();
  ASSERT_TRUE(w->expect(" min left"));
  w->send("+");
  ASSERT_TRUE(w->expect(std::to_string(before + 5) + " min left"));
  door_->send("?");
  ASSERT_TRUE(door_->expect("Command"));
  prompt = support::strip_ansi(door_->output());
  EXPECT_NE(prompt.find("VNX (Time " + std::to_string(before + 5) + ") Command:"),
            std::string::npos)
      << prompt.substr(prompt.size() > 200 ? prompt.size() - 200 : 0);
  door_->send("G");
  EXPECT_EQ(door_->wait_exit(), 10);
}

TEST_F(Console, TimeGivenAndTakenShowsAndNeverTakesTheLastMinute) {
  ASSERT_TRUE(start_door());
  auto w = watch();
  ASSERT_TRUE(w->expect(" min left"));
  int before = shown_minutes(w->output());
  ASSERT_GE(before, 59);
  w->send("+");
  ASSERT_TRUE(w->expect(std::to_string(before + 5) + " min left"));
  w->send("++");
  ASSERT_TRUE(w->expect(std::to_string(before + 15) + " min left"));
  for (int i = 0; i < 20; ++i) w->send("-");
  ASSERT_TRUE(w->expect(" 1 min left"));
  w->drain(300);
  EXPECT_GE(shown_minutes(w->output()), 0);
  door_->send("k G");
  EXPECT_EQ(door_->wait_exit(), 10) << "taking time never ends the call";
  // Each change is in the log with the caller, how much and what is left.
  for (const std::string& line :
       {"console time-given caller=\"Jane Caller\" minutes=5 left=" + std::to_string(before + 5),
        "console time-given caller=\"Jane Caller\" minutes=5 left=" + std::to_string(before + 15),
        // The last take leaves the one minute that is never taken.
        "console time-taken caller=\"Jane Caller\" minutes=" +
            std::to_string((before + 15 - 2) % 5 + 1) + " left=1\n"}) {
    EXPECT_NE(log().find(line), std::string::npos) << line << "\n" << log();
  }
}

struct SysopExit {
  const char* key;
  int errorlevel;
  bool dropped;
  const char* caller_sees;
  const char* logged;
  const char* action;  // the console's own line
};

TEST_F(Console, EndCallAndReturnToTheBbs) {
  const SysopExit cases[] = {
      {"h", 2, true, "The sysop has ended your call.", "SysOp Terminating call, exiting VNX.",
       "console call-ended caller=\"Jane Caller\"\n"},
      {"r", 5, false, "The sysop is returning you to the BBS.",
       "SysOp returning user to BBS, exiting VNX.", "console caller-returned caller=\"Jane Caller\"\n"},
  };
  for (const SysopExit& c : cases) {
    ASSERT_TRUE(start_door());
    auto w = watch();
    ASSERT_TRUE(w->expect("Press Any Key"));
    w->send(c.key);
    ASSERT_TRUE(w->expect("?  Y / N")) << "the console asks first";
    w->send("n");  // and a no leaves the caller alone
    w->drain(300);
    EXPECT_EQ(door_->drain(200).find(c.caller_sees), std::string::npos);
    w->send(c.key);
    w->send("y");
    EXPECT_TRUE(door_->expect(c.caller_sees));
    EXPECT_EQ(door_->wait_exit(), c.errorlevel) << c.key;
    EXPECT_EQ(door_->line_closed(), c.dropped) << c.key;
    EXPECT_TRUE(w->expect("ended with errorlevel " + std::to_string(c.errorlevel)));
    EXPECT_EQ(w->wait_exit(), 0);
    EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    EXPECT_NE(log().find(c.action), std::string::npos) << log();
  }
}

TEST_F(Console, DetachingLeavesTheSessionAsItWas) {
  ASSERT_TRUE(start_door());
  for (int round = 0; round < 2; ++round) {
    auto w = watch();
    ASSERT_TRUE(w->expect("Press Any Key"));
    w->send("q");
    EXPECT_TRUE(w->expect("Detached"));
    EXPECT_EQ(w->wait_exit(), 0);
  }
  door_->set_mark();
  EXPECT_EQ(door_->drain(300), "") << "the caller saw nothing of it";
  door_->send("k G");
  EXPECT_EQ(door_->wait_exit(), 10);
}

// Everything the session sends on `fd` until it closes or `ms` pass.
std::string read_until_closed(int fd, int ms, bool* closed) {
  std::string got;
  *closed = false;
  for (int waited = 0; waited < ms; waited += 10) {
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) {
      *closed = true;
      break;
    }
    if (n > 0) {
      got.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    usleep(10000);
  }
  return got;
}

// In a child switched to user `uid`: 0 when the session refused the
// console, 1 when the directory kept it out, 2 when it was served, 3 when
// the switch itself failed.
int try_as_other_user(const std::string& path, uid_t uid, bool keep_dac_override) {
  pid_t pid = fork();
  if (pid == 0) {
    if (keep_dac_override) prctl(PR_SET_KEEPCAPS, 1);
    if (setgid(uid) != 0 || setuid(uid) != 0) _exit(3);
    if (keep_dac_override) {
      // Past the closed directory, to meet the socket's own check.
      __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
      __user_cap_data_struct d[2] = {};
      d[0].effective = d[0].permitted = 1u << CAP_DAC_OVERRIDE;
      if (syscall(SYS_capset, &h, d) != 0) _exit(3);
    }
    int fd = raw_connect(path);
    if (fd < 0) _exit(errno == EACCES ? 1 : 4);
    bool closed;
    std::string got = read_until_closed(fd, 3000, &closed);
    _exit(closed && got.find("refused") != std::string::npos ? 0 : 2);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST_F(Console, PeersOfAnotherUserAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "switching users needs root";
  ASSERT_TRUE(start_door());
  struct stat st;
  ASSERT_EQ(stat(sockets_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "only the door's user can enter";
  std::string path = sockets_ + "/node1.sock";
  EXPECT_EQ(try_as_other_user(path, 65534, false), 1);
  int r = try_as_other_user(path, 65534, true);
  if (r == 3) GTEST_SKIP() << "capabilities cannot be kept here";
  EXPECT_EQ(r, 0) << "the session checks the peer's user id itself";
  // The caller's session is untouched, and a console of the right user
  // still attaches.
  auto w = watch();
  EXPECT_TRUE(w->expect("Node 1  Jane Caller"));
  door_->send("k G");
  EXPECT_EQ(door_->wait_exit(), 10);
  EXPECT_NE(log().find("Sysop console refused: user id 65534"), std::string::npos) << log();
}

// Leaves a socket file nobody listens on, as a killed session does.
void leave_stale_socket(const std::string& path, bool old) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  close(fd);
  if (old) {
    timespec times[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
}

TEST_F(Console, StaleSocketFileOfACrashedSessionIsReplaced) {
  ASSERT_EQ(mkdir(sockets_.c_str(), 0700), 0);
  leave_stale_socket(sockets_ + "/node1.sock", false);
  // Another node's, long dead; and one just made (a session about to
  // listen, perhaps) that is left alone.
  leave_stale_socket(sockets_ + "/node4.12345.sock", true);
  leave_stale_socket(sockets_ + "/node5.sock", false);
  ASSERT_TRUE(start_door());
  EXPECT_FALSE(support::file_exists(sockets_ + "/node4.12345.sock"));
  EXPECT_TRUE(support::file_exists(sockets_ + "/node5.sock"));
  auto w = watch();
  EXPECT_TRUE(w->expect("Node 1  Jane Caller"));
  door_->send("k G");
  EXPECT_EQ(door_->wait_exit(), 10);
}

TEST_F(Console, SecondSessionOnTheSameNodeListensBesideTheFirst) {
  ASSERT_TRUE(start_door());
  auto first = std::move(door_);
  ASSERT_TRUE(start_door());
  std::string second = sockets_ + "/node1." + std::to_string(door_->pid()) + ".sock";
  ASSERT_TRUE(wait_for_file(second));
  // The node alone is ambiguous now: the console lists both.
  auto w = watch();
  EXPECT_TRUE(w->expect("2 sessions are running"));
  EXPECT_TRUE(w->expect(second));
  EXPECT_EQ(w->wait_exit(), 1);
  auto by_path = watch({second});
  EXPECT_TRUE(by_path->expect("Node 1  Jane Caller"));
  by_path->send("hy");
  EXPECT_EQ(door_->wait_exit(), 2);
  first->send("k G");
  EXPECT_EQ(first->wait_exit(), 10);
}

TEST_F(Console, ConsoleSendingGarbageIsDroppedAndTheCallerGoesOn) {
  ASSERT_TRUE(start_door());
  int noisy = raw_connect(sockets_ + "/node1.sock");
  ASSERT_GE(noisy, 0);
  ASSERT_EQ(write(noisy, "\xFFgarbage!", 9), 9);
  bool closed;
  std::string said = read_until_closed(noisy, 3000, &closed);
  close(noisy);
  EXPECT_TRUE(closed);
  EXPECT_NE(said.find("cannot read"), std::string::npos);
  door_->send("k G");
  EXPECT_EQ(door_->wait_exit(), 10);
  EXPECT_NE(log().find("unreadable"), std::string::npos) << log();
}

// The minutes of the last status frame in what a raw console received.
int status_minutes(const std::string& got) {
  std::size_t at = got.rfind("minutes=");
  if (at == std::string::npos) return -1;
  return std::atoi(got.c_str() + at + 8);
}

TEST_F(Console, TimeChangesOfAnySizeAreClampedNeverOverflow) {
  ASSERT_TRUE(start_door());  // 60 minutes left
  int fd = raw_connect(sockets_ + "/node1.sock");
  ASSERT_GE(fd, 0);
  // Applied in turn; the caller's time is never pushed past its 16-bit
  // field, and taking time never takes the last minute.
  struct Case {
    const char* minutes;
    int left;
  } cases[] = {
      {"9223372036854775807", 32767},
      {"-9223372036854775808", 1},
      {"99999999999999999999999", 32767},
      {"-99999999999999999999999", 1},
      {"+32766", 32767},
  };
  // Reads until `count` status frames have come (each ends with its pid).
  auto statuses = [fd](int count) {
    std::string got;
    for (int i = 0; i < 500; ++i) {
      std::size_t seen = 0;
      for (std::size_t at = got.find("pid="); at != std::string::npos;
           at = got.find("pid=", at + 1)) {
        ++seen;
      }
      if (static_cast<int>(seen) >= count && got.back() == '\n') break;
      char buf[4096];
      ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      else usleep(10000);
    }
    return got;
  };
  statuses(1);  // the one a console gets on attaching
  for (const Case& c : cases) {
    std::string out = frame('T', c.minutes) + frame('S', "");
    ASSERT_EQ(write(fd, out.data(), out.size()), static_cast<ssize_t>(out.size()));
    // One status follows the change, one answers the question.
    std::string got = statuses(2);
    EXPECT_EQ(status_minutes(got), c.left) << c.minutes;
  }
  close(fd);
  door_->send("k G");
  EXPECT_EQ(door_->wait_exit(), 10) << "the session ran on";
}

TEST_F(Console, ConsoleThatStopsReadingIsDroppedNeverWaitedFor) {
  ASSERT_TRUE(start_door());
  int silent = raw_connect(sockets_ + "/node1.sock");  // never reads
  ASSERT_GE(silent, 0);
  auto w = watch();
  ASSERT_TRUE(w->expect("Press Any Key"));
  w->send("c");
  ASSERT_TRUE(door_->expect("chat with you."));
  // The caller types far more than a console may fall behind by (every
  // key echoed in its own frame); the caller gets every echo.  The
  // watching console is read until it has shown each chunk too, so it
  // never falls behind itself and is there to end the chat.
  const std::string chunk(8192, 'x');
  std::size_t seen = 0;
  long door_xs = 0, watch_xs = 0;
  std::size_t door_at = 0, watch_at = 0;
  auto count_new = [](const std::string& text, std::size_t* at, long* count) {
    *count += std::count(text.begin() + static_cast<long>(*at), text.end(), 'x');
    *at = text.size();
  };
  for (int i = 0; i < 48; ++i) {
    door_->send(chunk);
    seen += chunk.size();
    for (int tries = 0; tries < 1000 && (door_xs < static_cast<long>(seen) ||
                                         watch_xs < static_cast<long>(seen));
         ++tries) {
      door_->drain(door_xs < static_cast<long>(seen) ? 20 : 0);
      w->drain(5);
      count_new(door_->output(), &door_at, &door_xs);
      count_new(w->output(), &watch_at, &watch_xs);
    }
  }
  ASSERT_EQ(door_xs, static_cast<long>(seen)) << log();
  ASSERT_GE(watch_xs, static_cast<long>(seen)) << "the watching console showed every key";
  bool closed;
  read_until_closed(silent, 3000, &closed);
  close(silent);
  EXPECT_TRUE(closed) << "the console that stopped reading was dropped";
  w->send("\x1b");
  ASSERT_TRUE(door_->expect("Chat ended."));
  door_->send("k G");
  EXPECT_EQ(door_->wait_exit(), 10);
}

TEST_F(Console, DirectoryOfAnotherUserIsNeverUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the directory away";
  ASSERT_EQ(mkdir(sockets_.c_str(), 0700), 0);
  ASSERT_EQ(chown(sockets_.c_str(), 65534, 65534), 0);
  std::vector<std::string> args = {dir_.path(), "-log", dir_.file("session.log")};
  Options o;
  o.env = env();
  door_ = std::make_unique<Caller>(support::program("vnx"), args, dir_.path(), o);
  ASSERT_TRUE(door_->expect("Press Any Key"));
  EXPECT_FALSE(support::file_exists(sockets_ + "/node1.sock"));
  door_->send("k G");
  EXPECT_EQ(door_->wait_exit(), 10) << "the session runs on without a console";
  EXPECT_NE(log().find("Sysop console unavailable: " + sockets_ + " belongs to another user"),
            std::string::npos)
      << log();
  auto w = watch();
  EXPECT_TRUE(w->expect("belongs to another user"));
  EXPECT_EQ(w->wait_exit(), 1);
}

TEST_F(Console, UnusableDirectoryIsReportedOnStandardErrorAndTheSessionGoesOn) {
  support::write_file(dir_.file("a-file"), "not a directory");
  const struct {
    const char* name;
    std::string dir;
    std::string reason;
    bool needs_root;
  } cases[] = {
      {"a file in its place", dir_.file("a-file"), dir_.file("a-file") + " is not a directory",
       false},
      {"cannot be made", dir_.file("a-file/consoles"),
       dir_.file("a-file/consoles") + ": Not a directory", false},
      {"another user's", sockets_, sockets_ + " belongs to another user", true},
  };
  for (const auto& c : cases) {
    if (c.needs_root && geteuid() != 0) continue;  // only root can give a directory away
    if (c.needs_root) {
      ASSERT_EQ(mkdir(c.dir.c_str(), 0700), 0);
      ASSERT_EQ(chown(c.dir.c_str(), 65534, 65534), 0);
    }
    unlink(dir_.file("session.log").c_str());
    Options o;
    o.env = {"VNX_CONSOLE_DIR=" + c.dir};
    Caller door(support::program("vnx"), {dir_.path(), "-log", dir_.file("session.log")},
                dir_.path(), o);
    ASSERT_TRUE(door.expect("Press Any Key")) << c.name;
    door.send("k G");
    EXPECT_EQ(door.wait_exit(), 10) << "the session runs on without a console: " << c.name;
    std::string text = "Sysop console unavailable: " + c.reason;
    EXPECT_EQ(door.stderr_text(), "Kelvane v1.00: " + text + "\n") << c.name;
    EXPECT_NE(log().find(text), std::string::npos) << c.name << "\n" << log();
  }
}

TEST_F(Console, NoSessionRunningSaysSo) {
  auto w = watch({});
  EXPECT_TRUE(w->expect("no session is running"));
  EXPECT_EQ(w->wait_exit(), 1);
}

}  // namespace
