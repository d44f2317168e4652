// The door under each BBS host as the hosts were measured: Synchronet's
// relay socket and its pty, WWIV's raw telnet socket and its pty that is
// no longer read once the door exits, and the terminal modes a pty is
// handed back with.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "tests/e2e/node.h"
#include "tests/e2e/ways_out.h"
#include "tests/support/ansi.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using support::Caller;
using support::Link;
using support::Options;
using support::TempDir;
using e2e::kWaysOut;
using e2e::same_modes;
using e2e::sysop_hangs_up;
using e2e::take;
using e2e::to_menu;
using e2e::WayOut;

// The door's working directory, with the configuration and an exit screen.
struct Node : e2e::Node {
  Node() { drop("VNXOFF.ASC", "\r\n Leaving Vornix.  Bye!\r\n"); }
};

// A host that runs the door on a pty of its own: the door gets the pty's
// terminal end as descriptors 0, 1 and 2; the test keeps both ends, so the
// terminal's modes can be read after the door has gone.
class PtyHost {
 public:
  // `modes` sets up the terminal before the door starts.  `reads_every_ms`
  // > 0: the host reads only that often and stops reading the moment the
  // door exits (WWIV's STDIO mode); 0: it reads all the time.
  PtyHost(const Node& node, const std::vector<std::string>& args,
          const std::vector<std::string>& env, const std::function<void(termios*)>& modes,
          int reads_every_ms = 0)
      : reads_every_ms_(reads_every_ms) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) abort();
    termios t;
    tcgetattr(slave_, &t);
    modes(&t);
    tcsetattr(slave_, TCSANOW, &t);
    before_ = t;
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (chdir(node.dir.path().c_str()) != 0) _exit(126);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      for (int fd = 3; fd < 256; ++fd) close(fd);
      setenv("VNX_DELAY_SCALE", "0", 1);
      setenv("VNX_CONSOLE_DIR", node.consoles().c_str(), 1);
      unsetenv("SBBSNODE");
      unsetenv("WWIV_INSTANCE");
      for (const std::string& e : env) putenv(strdup(e.c_str()));
      std::vector<char*> argv;
      std::string prog = support::program("vnx");
      argv.push_back(const_cast<char*>(prog.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(prog.c_str(), argv.data());
      _exit(127);
    }
  }
  ~PtyHost() {
    if (status_ == -2) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  bool expect(const std::string& text, int ms = 10000) {
    long long end = monotonic_ms() + ms;
    while (out_.find(text, mark_) == std::string::npos) {
      if (monotonic_ms() > end || exited()) return false;
      read_some(50);
    }
    mark_ = out_.find(text, mark_) + text.size();
    return true;
  }
  void send(const std::string& s) {
    ASSERT_EQ(write(master_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  pid_t pid() const { return pid_; }

  // Reads as the host does until the door exits; its exit status.
  int wait_exit(int ms = 20000) {
    long long end = monotonic_ms() + ms;
    while (monotonic_ms() < end) {
      if (exited()) return status_;
      read_some(20);
    }
    return -1;
  }
  const std::string& output() const { return out_; }
  const termios& before() const { return before_; }
  termios now() const {
    termios t;
    tcgetattr(slave_, &t);
    return t;
  }

 private:
  bool exited() {
    if (status_ != -2) return true;
    int st;
    if (waitpid(pid_, &st, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return true;
  }
  // One read as the host makes it: a host that polls sleeps first and
  // does not read for a door that has exited meanwhile.
  void read_some(int ms) {
    if (reads_every_ms_ > 0) {
      usleep(reads_every_ms_ * 1000);
      if (exited()) return;
      ms = 0;
    }
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) out_.append(buf, static_cast<std::size_t>(n));
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  int status_ = -2;
  int reads_every_ms_;
  termios before_;
  std::string out_;
  std::size_t mark_ = 0;
};

// The modes Synchronet's stdio doors start in ("Translate Character Set:
// Yes"): ISTRIP ICRNL IXON / OPOST ONLCR XTABS / ISIG ICANON ECHO.
void synchronet_cooked(termios* t) {
  t->c_iflag = ISTRIP | ICRNL | IXON;
  t->c_oflag = OPOST | ONLCR | XTABS;
  t->c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
}
// With "Translate Character Set: No" the pty is raw from the start.
void synchronet_raw(termios* t) { cfmakeraw(t); }
// A sysop's own terminal, as `stty sane` leaves it.
void sane(termios* t) {
  t->c_iflag = BRKINT | ICRNL | IMAXBEL | IXON;
  t->c_oflag = OPOST | ONLCR;
  t->c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
}

std::string door_sys(const std::string& alias, int seconds, int minutes) {
  std::vector<std::string> lines(53);
  lines[1] = "COM1";
  lines[10] = alias;
  lines[18] = std::to_string(seconds);
  lines[19] = std::to_string(minutes);
  lines[20] = "NG";
  lines[36] = alias;
  std::string text;
  for (std::size_t i = 1; i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}

TEST(TerminalModes, AStdioPtyIsHandedBackAsItWasOnEveryWayOut) {
  for (const WayOut& w : kWaysOut) {
    Node node;
    node.drop("DOOR32.SYS", support::door32(0, -1, "Jane Caller", w.minutes, 0));
    std::vector<std::string> args = {node.dir.path()};
    args.insert(args.end(), w.args.begin(), w.args.end());
    PtyHost door(node, args, {}, synchronet_cooked);
    take(door, node, w);
    EXPECT_EQ(door.wait_exit(), w.errorlevel) << w.name;
    EXPECT_TRUE(same_modes(door.now(), door.before())) << w.name;
  }
}

TEST(TerminalModes, ALocalSessionHandsTheSysopsTerminalBack) {
  const struct {
    const char* name;
    int signal;  // 0: G from the menu
    int errorlevel;
  } cases[] = {{"G", 0, 10}, {"SIGTERM", SIGTERM, 1}, {"SIGINT", SIGINT, 1}};
  for (const auto& c : cases) {
    Node node;
    PtyHost door(node, {"-local"}, {"TERM=xterm"}, sane);
    ASSERT_TRUE(door.expect("The caller's name: ")) << c.name << door.output();
    termios raw = door.now();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u) << c.name;
    door.send("Sysop\r");
    if (c.signal == 0) {
      ASSERT_TRUE(to_menu(door)) << c.name << support::strip_ansi(door.output());
      door.send("g");
    } else {
      ASSERT_TRUE(door.expect("Press Any Key")) << c.name;
      kill(door.pid(), c.signal);
    }
    EXPECT_EQ(door.wait_exit(), c.errorlevel) << c.name;
    EXPECT_TRUE(same_modes(door.now(), door.before())) << c.name;
  }
}

TEST(Synchronet, HangupNowIsLeftWhereverTheCallIsEndedWhateverTheIoMethod) {
  for (bool socket_method : {true, false}) {
    for (const WayOut& w : kWaysOut) {
      SCOPED_TRACE(std::string(socket_method ? "Socket: " : "Standard I/O: ") + w.name);
      Node node;
      TempDir node_dir;
      std::vector<std::string> env = {"SBBSNODE=" + node_dir.path() + "/", "SBBSNNUM=1",
                                      "TERM=pc3"};
      std::vector<std::string> args = {node.dir.path()};
      args.insert(args.end(), w.args.begin(), w.args.end());
      int status;
      if (socket_method) {
        // The relay socket on DOOR32.SYS line 2, LF line ends, /dev/null
        // on 0 and 1.
        node.drop("DOOR32.SYS", "2\n3\n38400\nSynchronet BBS for Linux  Version 3.22a\n1\n"
                                "Jane Caller\nJane\n50\n" + std::to_string(w.minutes) +
                                    "\n0\n1\n");
        Options o;
        o.env = env;
        o.env.push_back("VNX_CONSOLE_DIR=" + node.consoles());
        Caller door(support::program("vnx"), args, node.dir.path(), o);
        take(door, node, w);
        status = door.wait_exit();
      } else {
        node.drop("DOOR32.SYS", "0\n-1\n38400\nSynchronet BBS for Linux  Version 3.22a\n1\n"
                                "Jane Caller\nJane\n50\n" + std::to_string(w.minutes) +
                                    "\n0\n1\n");
        PtyHost door(node, args, env, synchronet_raw);
        take(door, node, w);
        status = door.wait_exit();
      }
      EXPECT_EQ(status, w.errorlevel);
      EXPECT_EQ(support::file_exists(node_dir.file("hangup.now")), w.dropped);
    }
  }
}

TEST(Synchronet, AHangupFileThatCannotBeMadeIsReported) {
  Node node;
  node.drop("DOOR32.SYS", support::door32(2, 3, "Jane Caller", 60, 0));
  std::string missing = node.dir.file("no-such-node") + "/";
  Options o;
  o.env = {"SBBSNODE=" + missing};
  Caller door(support::program("vnx"), {node.dir.path(), "-log", node.dir.file("vnx.log")},
              node.dir.path(), o);
  ASSERT_TRUE(to_menu(door));
  door.send("d ");
  EXPECT_EQ(door.wait_exit(), 10);
  std::string reason = "create " + missing + "hangup.now: No such file or directory";
  EXPECT_EQ(door.stderr_text(), "Kelvane v1.00: " + reason + "\n");
  EXPECT_NE(support::read_file(node.dir.file("vnx.log")).find(reason), std::string::npos);
}

TEST(Hosts, ProblemsForTheSysopStayOffTheCallersScreen) {
  // ENiGMA and WWIV give a stdio door the caller's pty as standard error
  // too: what the sysop is to read goes to the session log alone there.
  Node node;
  node.drop("DOOR32.SYS", support::door32(0, -1, "Jane Caller", 60, 0));
  support::write_file(node.consoles(), "a file where the console directory should be");
  PtyHost door(node, {node.dir.path(), "-log", node.dir.file("vnx.log")}, {"TERM=xterm"},
               synchronet_cooked);
  ASSERT_TRUE(to_menu(door));
  door.send("g");
  EXPECT_EQ(door.wait_exit(), 10);
  EXPECT_EQ(door.output().find("Sysop console unavailable"), std::string::npos);
  EXPECT_NE(support::read_file(node.dir.file("vnx.log")).find("Sysop console unavailable"),
            std::string::npos);
}

TEST(Wwiv, Door32TimeLeftIsReadAsSecondsUnderWwiv) {
  const struct {
    const char* name;
    const char* file;
    std::string text;
    bool wwiv;
    int low, high;  // minutes the menu may show
  } cases[] = {
      {"WWIV's DOOR32.SYS, 1710 seconds", "door32.sys",
       "0\n3\n38400\nWWIV 5.9.0\n1\nJane Caller\nJANE\n10\n1710\n0\n1\n", true, 28, 28},
      {"WWIV's DOOR.SYS, unchanged", "door.sys", door_sys("JANE", 1710, 27), true, 28, 28},
      {"another BBS's DOOR32.SYS keeps minutes", "door32.sys",
       "0\n3\n38400\nOther\n1\nJane Caller\nJANE\n10\n45\n0\n1\n", false, 44, 45},
  };
  for (const auto& c : cases) {
    Node node;
    node.drop(c.file, c.text);
    Options o;
    if (c.wwiv) o.env = {"WWIV_INSTANCE=1", "BBS=5.9.0development"};
    Caller door(support::program("vnx"), {node.dir.path(), "-socket", "3"}, node.dir.path(), o);
    ASSERT_TRUE(to_menu(door)) << c.name;
    std::string menu = support::strip_ansi(door.output());
    std::size_t at = menu.rfind("VNX (Time ");
    ASSERT_NE(at, std::string::npos) << c.name;
    int shown = std::atoi(menu.c_str() + at + 10);
    EXPECT_GE(shown, c.low) << c.name;
    EXPECT_LE(shown, c.high) << c.name;
    door.send("g");
    EXPECT_EQ(door.wait_exit(), 10) << c.name;
  }
}

TEST(Wwiv, TheExitScreenArrivesWholeOnAPtyThatIsNotReadAfterTheDoorExits) {
  // WWIV's STDIO mode: a cooked pty with INTR on ^D, a host that reads it
  // every so often and never again once the door has exited.
  auto wwiv_pty = [](termios* t) { t->c_cc[VINTR] = 4; };
  for (const char* keys : {"g", "d "}) {
    Node node;
    node.drop("door32.sys", "0\n6\n38400\nWWIV 5.9.0\n1\nJane Caller\nJANE\n10\n1680\n0\n1\n");
    PtyHost door(node, {node.dir.path()}, {"WWIV_INSTANCE=1"}, wwiv_pty, 50);
    ASSERT_TRUE(to_menu(door)) << keys;
    door.send(keys);
    EXPECT_EQ(door.wait_exit(), 10) << keys;
    EXPECT_NE(door.output().find("Leaving Vornix.  Bye!"), std::string::npos) << keys;
  }
}

}  // namespace
