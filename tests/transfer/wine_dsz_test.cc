// The Windows build of dsz, run under wine as a door on Windows runs it:
// the caller's line is a pair of pipes as its standard input and output
// (wine cannot hand a child a socket), joined here to a socket pair whose
// other end a Linux lrzsz program uses as the caller's terminal program.
// dsz.exe runs its own engine: there is no lrzsz on Windows.  The Windows
// build is the directory VNX_WIN64_BIN names; without it, or without
// wine, the tests are skipped.  A protocol not yet in the own engine
// skips its cases.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "transfer/own_protocols.h"
#include "tests/support/files.h"
#include "tests/support/lrzsz_relay.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace {

using support::binary_content;
using support::LrzszRelay;
using support::RelayOptions;
using Names = std::vector<std::string>;

// Wine's first start in a fresh prefix takes seconds; every wait allows it.
constexpr int kWineMs = 90000;
const std::string kCancel = std::string(10, '\x18') + std::string(10, '\b');

bool built(char protocol) {
  const char p = static_cast<char>(protocol | 0x20);
  return dsz::protocol_built(p == 'x'   ? dsz::Protocol::kXModem
                             : p == 'y' ? dsz::Protocol::kYModem
                                        : dsz::Protocol::kZModem);
}

constexpr auto receiver_for = &support::lrzsz_receiver;
constexpr auto sender_for = &support::lrzsz_sender;

// What an XModem receiver stores: the data padded with ^Z to whole
// 128-byte blocks.
std::string as_received(char protocol, std::string s) {
  if ((protocol | 0x20) == 'x') s.append((128 - s.size() % 128) % 128, '\x1A');
  return s;
}

bool one_reason_line(const std::string& err) {
  return err.rfind("dsz: ", 0) == 0 && err.find('\n') == err.size() - 1;
}

void set_cloexec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

// dsz.exe running under wine with pipes for its standard input and
// output, and a thread that joins them to `line()`, one end of a socket
// pair: what dsz writes comes out there, what goes in there reaches dsz.
// When the other end closes, dsz's input pipe closes: the caller hung up.
class WineDsz {
 public:
  WineDsz(const std::vector<std::string>& args, const std::string& dir,
          const std::vector<std::string>& env) {
    int to_dsz[2], from_dsz[2], err[2], pair[2];
    if (pipe(to_dsz) != 0 || pipe(from_dsz) != 0 || pipe(err) != 0 ||
        socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
      return;
    }
    for (int fd : {to_dsz[1], from_dsz[0], err[0], pair[0], pair[1]}) set_cloexec(fd);
    // Everything the child needs is made before the fork (the test's
    // variables over the inherited ones).
    const std::vector<std::string> wine_vars = support::wine_env();
    std::vector<std::string> words = {support::wine(), support::windows_program("dsz")};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> vars;
    const auto set = [&vars](const std::string& entry) {
      const std::string name = entry.substr(0, entry.find('=') + 1);
      for (std::string& v : vars) {
        if (v.compare(0, name.size(), name) == 0) {
          v = entry;
          return;
        }
      }
      vars.push_back(entry);
    };
    for (char** e = environ; *e != nullptr; ++e) set(*e);
    for (const std::string& e : wine_vars) set(e);
    for (const std::string& e : env) set(e);
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(&w[0]);
    for (std::string& v : vars) envp.push_back(&v[0]);
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_dsz[0], 0);
      dup2(from_dsz[1], 1);
      dup2(err[1], 2);
      for (int fd : {to_dsz[0], from_dsz[1], err[1]}) close(fd);
      if (chdir(dir.c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    for (int fd : {to_dsz[0], from_dsz[1], err[1]}) close(fd);
    to_dsz_ = to_dsz[1];
    from_dsz_ = from_dsz[0];
    err_ = err[0];
    joint_ = pair[0];
    line_ = pair[1];
    thread_ = std::thread([this] { join(); });
  }

  ~WineDsz() {
    if (pid_ > 0 && status_ == -2) wait_exit(0);
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : {to_dsz_, from_dsz_, err_, joint_, line_}) {
      if (fd >= 0) close(fd);
    }
  }

  // The caller's end of the line.
  int line() const { return line_; }

  // Waits for dsz to end: its exit status, or -1 when it had to be killed.
  int wait_exit(int timeout_ms) {
    const long long end = monotonic_ms() + timeout_ms;
    int status = 0;
    for (;;) {
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) break;
      if (r < 0 || monotonic_ms() > end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        status_ = -1;
        return status_;
      }
      usleep(20000);
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // What dsz wrote last is read before the joint stops.
    usleep(200000);
    stop_ = true;
    thread_.join();
    return status_;
  }

  // After wait_exit(): dsz's standard error, and every byte dsz wrote.
  const std::string& stderr_text() const { return err_text_; }
  const std::string& output() const { return output_; }

 private:
  // Copies between the pipes and the joint until told to stop, never
  // blocking: a caller that stops reading holds dsz's output back, as a
  // stalled line does.  The pipes' ends may stay open in wine's server,
  // so dsz's end is told by its exit, not by the end of its output.
  void join() {
    constexpr std::size_t kMaxHeld = 256 * 1024;
    fcntl(joint_, F_SETFL, fcntl(joint_, F_GETFL) | O_NONBLOCK);
    fcntl(to_dsz_, F_SETFL, fcntl(to_dsz_, F_GETFL) | O_NONBLOCK);
    std::string to_dsz;
    std::string to_line;
    char buf[65536];
    while (!stop_) {
      const bool take_output = from_dsz_ >= 0 && to_line.size() < kMaxHeld;
      pollfd fds[5] = {{take_output ? from_dsz_ : -1, POLLIN, 0},
                       {err_, POLLIN, 0},
                       {joint_, POLLIN, 0},
                       {to_dsz.empty() ? -1 : to_dsz_, POLLOUT, 0},
                       {to_line.empty() ? -1 : joint_, POLLOUT, 0}};
      if (poll(fds, 5, 50) <= 0) continue;
      if (fds[0].fd >= 0 && fds[0].revents != 0 &&
          !take(&from_dsz_, buf, sizeof buf, &to_line, &output_) && joint_ >= 0 &&
          to_line.empty()) {
        shutdown(joint_, SHUT_WR);
      }
      if (fds[1].fd >= 0 && fds[1].revents != 0) take(&err_, buf, sizeof buf, &err_text_, nullptr);
      if (fds[2].fd >= 0 && fds[2].revents != 0 && !take(&joint_, buf, sizeof buf, &to_dsz, nullptr)) {
        to_line.clear();
      }
      if (fds[3].fd >= 0 && fds[3].revents != 0) give(to_dsz_, &to_dsz);
      if (fds[4].fd >= 0 && fds[4].revents != 0) give(joint_, &to_line);
      if (joint_ < 0 && to_dsz_ >= 0 && to_dsz.empty()) {
        // The caller hung up: dsz's input ends.
        close(to_dsz_);
        to_dsz_ = -1;
      }
    }
  }

  // Reads `*fd` into *into (and *also); false, with *fd closed, at its end.
  static bool take(int* fd, char* buf, std::size_t size, std::string* into, std::string* also) {
    const ssize_t n = read(*fd, buf, size);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (n <= 0) {
      close(*fd);
      *fd = -1;
      return false;
    }
    into->append(buf, static_cast<std::size_t>(n));
    if (also != nullptr) also->append(buf, static_cast<std::size_t>(n));
    return true;
  }

  static void give(int fd, std::string* from) {
    const ssize_t n = write(fd, from->data(), from->size());
    if (n > 0) from->erase(0, static_cast<std::size_t>(n));
  }

  pid_t pid_ = -1;
  int to_dsz_ = -1;
  int from_dsz_ = -1;
  int err_ = -1;
  int joint_ = -1;
  int line_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::string output_;
  std::string err_text_;
  int status_ = -2;
};

struct Outcome {
  int dsz = -2;
  int peer = -2;
  std::string reason;  // dsz's standard error
  std::string line;    // everything dsz sent the caller
  std::string peer_log;
};

class WineDszTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = support::windows_build_missing("dsz");
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(support::lrzsz_installed()) << "lrzsz is not installed: apt-get install lrzsz";
    reset_dirs();
  }

  void reset_dirs() {
    std::filesystem::remove_all(work_);
    std::filesystem::remove_all(peer_dir_);
    std::filesystem::create_directory(work_);
    std::filesystem::create_directory(peer_dir_);
  }

  static std::vector<std::string> dsz_env(bool telnet, const std::vector<std::string>& env) {
    std::vector<std::string> all = {std::string("VNX_LINE=") + (telnet ? "telnet" : "raw"),
                                    "VNX_DSZ_IDLE=20"};
    all.insert(all.end(), env.begin(), env.end());
    return all;
  }

  // Runs dsz.exe with `args` in the work directory and `peer` in the
  // peer's, the peer's telnet client (if any) in BINARY mode.
  Outcome transfer(const std::vector<std::string>& args, const std::vector<std::string>& peer,
                   bool telnet, RelayOptions options = RelayOptions(),
                   const std::vector<std::string>& env = {}) {
    WineDsz dsz(args, work_, dsz_env(telnet, env));
    options.telnet = telnet ? support::Telnet::kBinary : support::Telnet::kNone;
    LrzszRelay caller(peer, peer_dir_, dsz.line(), options);
    Outcome out;
    out.peer = caller.wait(kWineMs);
    out.dsz = dsz.wait_exit(kWineMs);
    out.reason = dsz.stderr_text();
    out.line = dsz.output();
    out.peer_log = caller.log();
    return out;
  }

  // Runs dsz.exe with nobody at the other end of the line.
  Outcome alone(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    WineDsz dsz(args, work_, dsz_env(false, env));
    Outcome out;
    out.dsz = dsz.wait_exit(kWineMs);
    out.reason = dsz.stderr_text();
    out.line = dsz.output();
    return out;
  }

  support::TempDir root_;
  const std::string work_ = root_.file("work");
  const std::string peer_dir_ = root_.file("peer");
};

// Every protocol both ways, on a raw line and through a telnet client, at
// sizes around the block sizes and past what a pipe holds at once: the
// file arrives whole and nothing else is left in the door's directory
// (the receive directory and the partial store are gone).
TEST_F(WineDszTest, EveryProtocolBothWaysArrivesWhole) {
  struct Case {
    char protocol;
    bool telnet;
    std::size_t size;
  };
  const Case cases[] = {
      {'z', false, 1},     {'z', false, 1024},  {'z', false, 1025}, {'z', false, 300000},
      {'Z', true, 70000},  {'x', false, 1},     {'x', false, 1025}, {'X', true, 20000},
      {'y', false, 128},   {'y', false, 70000}, {'Y', true, 1023},
  };
  for (const Case& c : cases) {
    for (const bool receive : {false, true}) {
      SCOPED_TRACE(std::string(receive ? "receive " : "send ") + c.protocol +
                   (c.telnet ? " telnet " : " raw ") + std::to_string(c.size));
      if (!built(c.protocol)) continue;  // not yet in the own engine
      reset_dirs();
      const std::string data = binary_content(c.size);
      Outcome out;
      std::string got;
      if (receive) {
        support::write_file(peer_dir_ + "/Sent.bin", data);
        out = transfer({"port", "1", std::string("r") + c.protocol, "GOT.BIN"},
                       sender_for(c.protocol, "Sent.bin"), c.telnet);
        got = support::read_file(work_ + "/GOT.BIN");
        EXPECT_EQ(support::names_in(work_), Names{"GOT.BIN"});
      } else {
        support::write_file(work_ + "/DATA.BIN", data);
        out = transfer({"port", "1", std::string("s") + c.protocol, "DATA.BIN"},
                       receiver_for(c.protocol, "DATA.BIN"), c.telnet);
        got = support::read_file(peer_dir_ + "/DATA.BIN");
        EXPECT_EQ(support::names_in(work_), Names{"DATA.BIN"});
      }
      EXPECT_EQ(out.dsz, 0) << out.reason << out.peer_log;
      EXPECT_EQ(out.reason, "");
      EXPECT_EQ(out.peer, 0) << out.peer_log;
      EXPECT_TRUE(got == as_received(c.protocol, data)) << "received " << got.size() << " bytes";
    }
  }
}

// What dsz.exe refuses ends with status 1 (2 for a bad command line) and
// one line saying why, on standard error and in the reason file the door
// made; a file that was there stays as it was.
TEST_F(WineDszTest, RefusalsEndWithOneReasonLine) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    const char* reason;
  };
  const Case cases[] = {
      {"the lrzsz engine", {"port", "1", "sz", "DATA.BIN"}, {"VNX_DSZ_ENGINE=lrzsz"}, 1,
       "lrzsz engine does not run on Windows"},
      {"a receive over a file that is there", {"port", "1", "rz", "DATA.BIN"}, {}, 1,
       "DATA.BIN already exists; it was left as it was"},
      {"a send of a file that is not there", {"port", "1", "sz", "NONE.BIN"}, {}, 1,
       "NONE.BIN: No such file or directory"},
      {"a send of a directory", {"port", "1", "sz", "SUB"}, {}, 1, "SUB is not a regular file"},
      {"a receive into a path", {"port", "1", "rz", "SUB/GOT.BIN"}, {}, 1, "not a plain name"},
      {"a bad command line", {"port", "1", "qz", "DATA.BIN"}, {}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_dirs();
    const std::string data = binary_content(500);
    support::write_file(work_ + "/DATA.BIN", data);
    std::filesystem::create_directory(work_ + "/SUB");
    support::write_file(work_ + "/REASON.TXT", "old words that are longer than the reason\n");
    std::vector<std::string> env = c.env;
    env.push_back("VNX_DSZ_REASON=REASON.TXT");
    const Outcome out = alone(c.args, env);
    EXPECT_EQ(out.dsz, c.status);
    EXPECT_TRUE(one_reason_line(out.reason)) << out.reason;
    EXPECT_NE(out.reason.find(c.reason), std::string::npos) << out.reason;
    EXPECT_EQ(support::read_file(work_ + "/REASON.TXT"), out.reason.substr(5));
    EXPECT_TRUE(support::read_file(work_ + "/DATA.BIN") == data);
    EXPECT_EQ(support::names_in(work_), (Names{"DATA.BIN", "REASON.TXT", "SUB"}));
    EXPECT_EQ(support::names_in(work_ + "/SUB"), Names{});
  }
}

// A caller who hangs up or goes silent part-way ends the transfer with
// the reason, and no file is stored.
TEST_F(WineDszTest, CallerWhoHangsUpOrGoesSilentEndsTheTransfer) {
  struct Case {
    const char* what;
    bool receive;
    bool hang_up;
    const char* reason;
  };
  const Case cases[] = {
      {"send, caller hangs up", false, true, "line dropped"},
      {"send, line goes silent", false, false, "nothing came or went for 2 seconds"},
      {"receive, line goes silent", true, false, "nothing came or went for 2 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_dirs();
    const std::string data = binary_content(4 << 20);
    RelayOptions cut;
    cut.kill_after = 20000;
    cut.hang_up_on_kill = c.hang_up;
    Outcome out;
    if (c.receive) {
      support::write_file(peer_dir_ + "/Sent.bin", data);
      out = transfer({"port", "1", "rz", "GOT.BIN"}, {"sz", "-q", "Sent.bin"}, false, cut,
                     {"VNX_DSZ_IDLE=2"});
    } else {
      support::write_file(work_ + "/DATA.BIN", data);
      out = transfer({"port", "1", "sz", "DATA.BIN"}, {"rz", "-q"}, false, cut,
                     {"VNX_DSZ_IDLE=2"});
      EXPECT_EQ(support::names_in(work_), Names{"DATA.BIN"});
    }
    EXPECT_EQ(out.dsz, 1);
    EXPECT_TRUE(one_reason_line(out.reason)) << out.reason;
    EXPECT_NE(out.reason.find(c.reason), std::string::npos) << out.reason;
    EXPECT_FALSE(support::file_exists(work_ + "/GOT.BIN"));
  }
}

// A caller whose program never starts is sent the cancel once the idle
// limit has passed.
TEST_F(WineDszTest, SilentCallerIsCancelledByTheWatchdog) {
  support::write_file(work_ + "/DATA.BIN", binary_content(1000));
  for (const char* command : {"rz", "sz", "rx", "sx", "ry", "sy"}) {
    SCOPED_TRACE(command);
    if (!built(command[1])) continue;  // not yet in the own engine
    const bool receive = command[0] == 'r';
    const Outcome out = alone({"port", "1", command, receive ? "GOT.BIN" : "DATA.BIN"},
                              {"VNX_DSZ_IDLE=1"});
    EXPECT_EQ(out.dsz, 1);
    EXPECT_NE(out.reason.find("nothing came or went for 1 second;"), std::string::npos) << out.reason;
    EXPECT_NE(out.line.find(kCancel), std::string::npos);
    EXPECT_EQ(support::names_in(work_), Names{"DATA.BIN"});
  }
}

// An upload that broke off keeps its bytes in the hidden partial store,
// and the next try of the same file goes on from there to the whole file.
TEST_F(WineDszTest, ABrokenOffUploadGoesOnFromWhereItStopped) {
  if (!built('z')) GTEST_SKIP() << "ZModem is not yet in the own engine";
  const std::string data = binary_content(2 << 20);
  support::write_file(peer_dir_ + "/Sent.bin", data);
  RelayOptions cut;
  cut.kill_after = 600 << 10;
  cut.hang_up_on_kill = true;
  const Outcome first = transfer({"port", "1", "rz", "GOT.BIN"}, {"sz", "-q", "Sent.bin"}, false, cut);
  EXPECT_EQ(first.dsz, 1);
  EXPECT_EQ(support::names_in(work_), Names{".dsz-partial"});
  const std::string kept = support::read_file(work_ + "/.dsz-partial/GOT.BIN");
  ASSERT_GT(kept.size(), 0u);
  ASSERT_LT(kept.size(), data.size());
  EXPECT_TRUE(data.compare(0, kept.size(), kept) == 0);

  const Outcome second = transfer({"port", "1", "rz", "GOT.BIN"}, {"sz", "-q", "Sent.bin"}, false);
  EXPECT_EQ(second.dsz, 0) << second.reason;
  EXPECT_TRUE(support::read_file(work_ + "/GOT.BIN") == data);
  EXPECT_EQ(support::names_in(work_ + "/.dsz-partial"), Names{}) << "gone once the file is whole";
}

// The file named in letters no ANSI code page holds together, a path to
// send from and a plain name to receive into: dsz.exe takes its words as
// the system's wide command line, so it finds the one and makes the other.
TEST_F(WineDszTest, NamesOnTheCommandLineKeepEveryLetter) {
  if (!built('z')) GTEST_SKIP() << "ZModem is not yet in the own engine";
  const std::string letters = "T\u00FCr-\u0414\u0432\u0435\u0440\u044C-\u9580";
  const std::vector<std::string> utf8 = {"LC_ALL=C.UTF-8"};  // how wine reads its words
  const std::string data = binary_content(70000);
  {
    SCOPED_TRACE("send from a path");
    std::filesystem::create_directory(work_ + "/" + letters);
    support::write_file(work_ + "/" + letters + "/DATA.BIN", data);
    std::string path = "Z:" + work_ + "/" + letters + "/DATA.BIN";
    std::replace(path.begin(), path.end(), '/', '\\');
    const Outcome out = transfer({"port", "1", "sz", path}, receiver_for('z', "DATA.BIN"), false,
                                 RelayOptions(), utf8);
    EXPECT_EQ(out.dsz, 0) << out.reason << out.peer_log;
    EXPECT_TRUE(support::read_file(peer_dir_ + "/DATA.BIN") == data);
  }
  reset_dirs();
  {
    SCOPED_TRACE("receive into a name");
    support::write_file(peer_dir_ + "/Sent.bin", data);
    const Outcome out = transfer({"port", "1", "rz", letters + ".BIN"}, sender_for('z', "Sent.bin"),
                                 false, RelayOptions(), utf8);
    EXPECT_EQ(out.dsz, 0) << out.reason << out.peer_log;
    EXPECT_EQ(support::names_in(work_), Names{letters + ".BIN"});
    EXPECT_TRUE(support::read_file(work_ + "/" + letters + ".BIN") == data);
  }
}

}  // namespace
