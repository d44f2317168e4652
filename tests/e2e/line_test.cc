// Every way a BBS hands the caller over: a serial line (over a pty pair),
// a local port to connect to, WWIV's raw telnet socket, Synchronet's
// socket and its hang-up file for standard input and output.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "tests/e2e/bbs_port.h"
#include "tests/e2e/node.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using support::Caller;
using support::Link;
using support::Options;
using support::TempDir;

using e2e::Node;

// A door whose caller is a pty: the door gets the pty's terminal end (as
// descriptor 3, or by name), the test plays the modem on the other end.
class SerialDoor {
 public:
  // `inherit`: the terminal end is descriptor 3 (DOOR32.SYS comm type 1);
  // otherwise the door opens it by the name it finds in `args` as "@TTY".
  SerialDoor(const Node& node, std::vector<std::string> args, bool inherit) {
    // Both ends stay open in the test process. Keeping the terminal end is what lets settings()
    // look at the line after the door has exited.
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) abort();
    // The line starts at 9600 before the fork, so a test can tell the door's own speed from the
    // one it found and should put back.
    termios t;
    tcgetattr(slave_, &t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(slave_, TCSANOW, &t);
    // "@TTY" becomes the terminal's path here, before the fork, because the child builds its argv
    // from this same vector.
    for (std::string& a : args) {
      if (a == "@TTY") a = ttyname(slave_);
    }
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(node.dir.path().c_str()) != 0) _exit(126);
      // Standard input, output and error go to /dev/null, so the door can reach the caller only
      // through descriptor 3 or the device it was told to open.
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      if (inherit) dup2(slave_, 3);
      // With `inherit`, descriptor 3 has just been replaced by the terminal end and everything
      // above it goes. The child then holds no copy of the modem's end, and drop_carrier() closes
      // the last one.
      for (int fd = 4; fd < 256; ++fd) close(fd);
      setenv("VNX_DELAY_SCALE", "0", 1);
      setenv("VNX_CONSOLE_DIR", node.consoles().c_str(), 1);
      // argv points into `prog` and `args`, which both live until execv replaces the process. The
      // list has to end with a null pointer.
      std::vector<char*> argv;
      std::string prog = support::program("vnx");
      argv.push_back(const_cast<char*>(prog.c_str()));
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(prog.c_str(), argv.data());
      // _exit leaves without running the test program's exit handlers in the child. 126 and 127
      // differ from every errorlevel the tests here expect, so a failed start is not taken for a
      // door's ending.
      _exit(127);
    }
  }
  // status_ is still -2 while the child has not been reaped. Only then is pid_ surely ours to
  // kill; after a successful wait_exit() the number may belong to another process.
  ~SerialDoor() {
    if (pid_ > 0 && status_ == -2) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    close(slave_);
  }

  // Searches all the output since the start, so text that came earlier matches at once. False
  // means the time ran out, the carrier was dropped or the read failed.
  bool expect(const std::string& text, int ms = 10000) {
    long long end = monotonic_ms() + ms;
    while (out_.find(text) == std::string::npos) {
      long long left = end - monotonic_ms();
      if (left <= 0 || master_ < 0) return false;
      pollfd p{master_, POLLIN, 0};
      // A timeout or an interrupted poll goes round again, and the time left is worked out afresh
      // from the fixed deadline.
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      out_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  void send(const std::string& s) { ASSERT_EQ(write(master_, s.data(), s.size()), (ssize_t)s.size()); }
  // Closing the pty's master end hangs up the terminal end. The -1 tells expect(), wait_exit() and
  // the destructor that the descriptor is gone.
  void drop_carrier() {
    close(master_);
    master_ = -1;
  }
  // Gives the exit status, 128 plus the signal number if a signal ended the door, or -1 after 20
  // seconds. In that last case status_ stays -2, so the destructor still kills the door.
  int wait_exit() {
    long long end = monotonic_ms() + 20000;
    while (monotonic_ms() < end) {
      int st;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return status_;
      }
      // The pty's buffer is finite, and a door blocked on writing its last screen would not exit.
      // The output is therefore read while waiting, but thrown away, not added to out_.
      if (master_ >= 0) {
        char buf[4096];
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && read(master_, buf, sizeof buf) > 0) continue;
      }
      usleep(10000);
    }
    return -1;
  }
  // Modes belong to the terminal and not to a descriptor, so the test's own copy shows what the
  // door has set.
  termios settings() const {
    termios t;
    tcgetattr(slave_, &t);
    return t;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  // -2 until the child is reaped, then what wait_exit() returned.
  int status_ = -2;
  std::string out_;
};

TEST(SerialLine, RawAtTheDropFilesSpeedAndPutBackAtTheEnd) {
  struct Way {
    const char* name;
    int comm_type;
    std::vector<std::string> args;
    bool inherit;
  } ways[] = {
      {"inherited through DOOR32.SYS", 1, {}, true},
      {"-serial DEVICE", 0, {"-serial", "@TTY"}, false},
  };
  for (const Way& w : ways) {
    Node node;
    node.drop(support::door32(w.comm_type, 3, "Jane Caller", 60, 1));
    std::vector<std::string> args = {node.dir.path()};
    args.insert(args.end(), w.args.begin(), w.args.end());
    SerialDoor door(node, args, w.inherit);
    ASSERT_TRUE(door.expect("Press Any Key")) << w.name;
    // Read only after the prompt has come, when the door has already set up the line.
    termios t = door.settings();
    // Keys must arrive singly, unechoed and without raising signals. OPOST would alter line ends
    // going out, ICRNL would turn Enter into a newline, and IXON would swallow Ctrl-S and Ctrl-Q.
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u) << w.name;
    EXPECT_EQ(t.c_oflag & OPOST, 0u) << w.name;
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u) << w.name;
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8)) << w.name;
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B38400)) << w.name;
    EXPECT_NE(t.c_cflag & CLOCAL, 0u) << "a pty reports no carrier: " << w.name;
    door.send("\r G");
    EXPECT_EQ(door.wait_exit(), 10) << w.name;
    // Read again after the exit: ECHO comes from the pty's first modes and 9600 from the
    // constructor, so both show a restore.
    t = door.settings();
    EXPECT_NE(t.c_lflag & ECHO, 0u) << "the line is handed back as it was: " << w.name;
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600)) << w.name;
  }
}

TEST(SerialLine, CarrierLostEndsWithErrorlevel1) {
  Node node;
  node.drop(support::door32(1, 3, "Jane Caller", 60, 1));
  SerialDoor door(node, {node.dir.path()}, true);
  ASSERT_TRUE(door.expect("Press Any Key"));
  door.drop_carrier();
  EXPECT_EQ(door.wait_exit(), 1);
}

TEST(SerialLine, HangingUpLowersDtrBySpeedZero) {
  Node node;
  node.drop(support::door32(1, 3, "Jane Caller", 60, 1));
  SerialDoor door(node, {node.dir.path(), "-idle", "1"}, true);
  ASSERT_TRUE(door.expect("Press Any Key"));
  EXPECT_EQ(door.wait_exit(), 4);
  // Speed B0 is how termios asks for a hang-up. A pty has no DTR to watch, so the stored speed is
  // the evidence.
  termios t = door.settings();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B0));
}

// The two devices fail at different steps: the first cannot be opened, while /dev/null opens but
// is no terminal.
TEST(SerialLine, DeviceThatCannotServeEndsWithErrorlevel0AndAReason) {
  const struct {
    const char* device;
    const char* reason;
  } cases[] = {
      {"/nonexistent/ttyS9", "cannot open serial line /nonexistent/ttyS9"},
      {"/dev/null", "/dev/null is not a serial line"},
  };
  for (const auto& c : cases) {
    Node node;
    node.drop(support::door32(0, 0, "Jane Caller", 60, 1));
    Options o;
    o.link = Link::kStdio;
    Caller door(support::program("vnx"), {node.dir.path(), "-serial", c.device},
                node.dir.path(), o);
    EXPECT_EQ(door.wait_exit(), 0) << c.device;
    std::string err = door.stderr_text();
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    // The first newline must be the last character. For empty text both sides would be npos and
    // agree, but the check for the reason has failed by then.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_EQ(door.output(), "");
  }
}

using e2e::Listener;

using e2e::read_for;

TEST(Connection, ConnectsToTheBbssLocalPortAndSendsBytesAsTheyAre) {
  Node node;
  node.drop(support::door32(2, -1, "Jane Caller", 546, 1));  // what ENiGMA writes
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the "e" of
  // "es" would join \xFF.
  support::write_file(node.dir.file("VNX.ANS"), "y\xFF" "es\r\n");
  Listener bbs;
  Options o;
  o.link = Link::kStdio;
  Caller door(support::program("vnx"),
              {node.dir.path(), "-connect", std::to_string(bbs.port())}, node.dir.path(), o);
  int fd = bbs.accept_door();
  ASSERT_GE(fd, 0);
  std::string got = read_for(fd, "Press Any Key");
  EXPECT_NE(got.find("y\xFF" "es\r\n"), std::string::npos) << "no telnet coding on the BBS's link";
  ASSERT_EQ(write(fd, "\r G", 3), 3);  // the start-up key, the return-slip scan's, G
  EXPECT_EQ(door.wait_exit(), 10);
  close(fd);
  EXPECT_EQ(door.output(), "") << "standard output is not the caller's";
}

TEST(Connection, PortNobodyListensOnEndsWithErrorlevel0) {
  Node node;
  node.drop(support::door32(2, -1, "Jane Caller", 60, 1));
  // The listener lives only in the inner block, so the number is that of a port which was in use a
  // moment ago and has no listener when the door starts.
  int port;
  {
    Listener gone;
    port = gone.port();
  }
  Options o;
  o.link = Link::kStdio;
  Caller door(support::program("vnx"), {node.dir.path(), "-connect", std::to_string(port)},
              node.dir.path(), o);
  EXPECT_EQ(door.wait_exit(), 0);
  EXPECT_NE(door.stderr_text().find("cannot connect to local port " + std::to_string(port)),
            std::string::npos)
      << door.stderr_text();
}

TEST(Connection, WwivsRawTelnetSocketGivenBySocketOption) {
  // WWIV on Linux writes comm type 0 with the caller's socket as handle.
  Node node;
  node.drop(support::door32(0, 3, "JANE CALLER", 60, 1));
  support::write_file(node.dir.file("VNX.ANS"), "y\xFF" "es\r\n");
  Caller door(support::program("vnx"), {node.dir.path(), "-socket", "3"}, node.dir.path());
  ASSERT_TRUE(door.expect("Press Any Key"));
  EXPECT_NE(door.output().find("y\xFF\xFF" "es\r\n"), std::string::npos) << "0xFF doubled";
  // The caller's telnet client negotiates; none of it is a key, none of it
  // is answered.
  door.set_mark();
  // A DO for echo, a WILL for window size, then a subnegotiation giving the size as 0x0050 by
  // 0x0018, 80 by 24.
  const char kNegotiation[] = "\xFF\xFD\x01\xFF\xFB\x1F\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0";
  // The bytes include NULs, so the length is given: sizeof counts 16 with the terminator, and 15
  // are sent.
  door.send(std::string(kNegotiation, sizeof kNegotiation - 1));
  EXPECT_EQ(door.drain(300), "");
  door.send("\xFF\xFFkG");  // IAC IAC is the data byte 0xFF: a key
  EXPECT_EQ(door.wait_exit(), 10);
}

TEST(Connection, SynchronetSocketIsRawAlready) {
  Node node;
  TempDir node_dir;
  node.drop(support::door32(2, 3, "Jane Caller", 60, 1));
  support::write_file(node.dir.file("VNX.ANS"), "y\xFF" "es\r\n");
  Options o;
  // Apart from the drop file's comm type, SBBSNODE is what sets this run apart from the WWIV one,
  // where the same 0xFF came out doubled.
  o.env = {"SBBSNODE=" + node_dir.path() + "/"};
  Caller door(support::program("vnx"), {node.dir.path()}, node.dir.path(), o);
  ASSERT_TRUE(door.expect("Press Any Key"));
  EXPECT_NE(door.output().find("y\xFF" "es\r\n"), std::string::npos);
  door.send("k G");
  EXPECT_EQ(door.wait_exit(), 10);
}

TEST(Connection, SynchronetStdioCallerIsDroppedThroughHangupNow) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int errorlevel;
    bool hangup_file;
  } cases[] = {
      {"inactivity", {"-idle", "1"}, 4, true},
      {"back to the BBS", {}, 10, false},
  };
  for (const auto& c : cases) {
    Node node;
    TempDir node_dir;
    node.drop(support::door32(0, -1, "Jane Caller", 60, 1));
    std::vector<std::string> args = {node.dir.path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Options o;
    o.link = Link::kStdio;
    o.env = {"SBBSNODE=" + node_dir.path() + "/"};
    Caller door(support::program("vnx"), args, node.dir.path(), o);
    ASSERT_TRUE(door.expect("Press Any Key")) << c.name;
    // Only the caller who goes back to the BBS presses keys; the other case sends nothing, so that
    // -idle runs out.
    if (c.errorlevel == 10) door.send("k G");
    EXPECT_EQ(door.wait_exit(), c.errorlevel) << c.name;
    // The file is there only when the door itself ends the call. After an ordinary return it must
    // be absent, or the BBS would drop a caller who meant to stay.
    EXPECT_EQ(support::file_exists(node_dir.file("hangup.now")), c.hangup_file) << c.name;
  }
}

}  // namespace
