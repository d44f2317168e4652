/*
 * Plays a Mystic node around a door under test: the caller, the telnet server MIS, and the pty the
 * door runs on. The constructor writes the drop file and wrapper, opens the sockets and pty, forks
 * the door, and last starts the relay thread. Keys go from send() over loopback TCP to that
 * thread, which undoes the telnet coding and feeds the pty; the door's output takes the same way
 * back. The test's side of the connection is read only inside expect(), wait_exit() and
 * caller_dropped(), which gather it in wire_ and screen_.
 */
#include "tests/e2e/mystic_node.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "tests/support/ansi.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/lrzsz_relay.h"

namespace e2e {
namespace {

constexpr std::size_t kMisRead = 16383;   // MIS's reads from the caller
constexpr std::size_t kMisRound = 8192;   // what it hands the pty a round
constexpr unsigned char kIac = 0xFF;

// The modes of Mystic's node pty when it runs a door.
void mystic_cooked(termios* t) {
  // Plain assignment clears every flag not named, so the modes do not depend on the system's
  // defaults. The control flags and special characters are left as they were.
  t->c_iflag = ICRNL | IXON;
  t->c_oflag = OPOST | ONLCR;
  t->c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
}

// No port is set, so the kernel picks a free one; connect_caller() and others_untouched() ask for
// it with getsockname.
int listening_socket() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0) {
    abort();
  }
  return fd;
}

// A caller's connection to `listener`: the client's end in *client, MIS's
// accepted end returned.
int connect_caller(int listener, int* client) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  *client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // One thread can connect first and accept afterwards, because the kernel completes the
  // connection in the listener's backlog.
  if (*client < 0 || connect(*client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) abort();
  int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (accepted < 0) abort();
  return accepted;
}

// Loops over short writes. MSG_NOSIGNAL turns a closed peer into a false return where a SIGPIPE
// would otherwise come.
bool send_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = send(fd, data, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Waits up to two seconds for as many bytes as `want` has. Extra bytes that arrive with them make
// the comparison fail too.
bool read_exactly(int fd, const std::string& want) {
  std::string got;
  long long end = monotonic_ms() + 2000;
  while (got.size() < want.size() && monotonic_ms() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[64];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got == want;
}

}  // namespace

// *state outlives the call, so a command cut in two by a read is still removed. "a", FF FD 01, "b"
// goes through states 0, 1, 2, 0 and gives "ab"; FF FF gives one FF.
std::string undo_telnet(const std::string& bytes, int* state) {
  // 0 data, 1 after IAC, 2 the option byte, 3 inside SB, 4 IAC inside SB.
  std::string out;
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (*state) {
      case 0:
        if (c == kIac) *state = 1;
        else out.push_back(ch);
        break;
      case 1:
        // Tested before the range below, since 255 is also at least 251.
        if (c == kIac) {
          out.push_back(ch);
          *state = 0;
        } else if (c >= 251) {
          *state = 2;  // WILL, WONT, DO, DONT
        } else if (c == 250) {
          *state = 3;  // SB
        } else {
          *state = 0;  // any other command: the byte is taken with the IAC
        }
        break;
      case 2: *state = 0; break;
      case 3: if (c == kIac) *state = 4; break;
      // A doubled IAC inside a subnegotiation lands here as 255 and goes back to state 3, so it
      // does not end the block.
      default: *state = c == 240 ? 0 : 3; break;  // IAC SE ends it
    }
  }
  return out;
}

MysticNode::MysticNode(const MysticSetup& setup) {
  signal(SIGPIPE, SIG_IGN);
  if (setup.drop_file) {
    // The handle is 0, which in the door is the pty; the caller's socket is on descriptor 5.
    support::write_file(temp_.file("door32.sys"),
                        "2\n0\n38400\n" + setup.bbs + "\n1\nJane Caller\nJane\n100\n" +
                            std::to_string(setup.minutes) + "\n1\n1\n");
  }
  // The wrapper vornix-setup writes in the door directory.
  std::string wrapper = setup.door_dir + "/vnx.sh";
  // The wrapper uses exec as the command below does, so pid_ stays the same process from the shell
  // to the door.
  support::write_file(wrapper, "#!/bin/sh\ncd " + setup.door_dir + " || exit 0\nexec " +
                                   support::program("vnx") + " \"$@\"\n");
  chmod(wrapper.c_str(), 0755);
  // "exec": the door is the shell's own process, so the test can signal it.
  std::string command = "exec " + wrapper + " " + temp_.path() + "/ " + setup.extra_args;

  listener_ = listening_socket();
  mis_ = connect_caller(listener_, &caller_);
  if (setup.second_caller) other_ = connect_caller(listener_, &other_client_);
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, side_) != 0) abort();
  // A zeroed size: the pty reports 0 rows and 0 columns.
  winsize none{};
  if (openpty(&master_, &slave_, nullptr, nullptr, &none) != 0) abort();
  tcgetattr(slave_, &start_modes_);
  mystic_cooked(&start_modes_);
  tcsetattr(slave_, TCSANOW, &start_modes_);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Without O_NONBLOCK a full pty could hold the relay in write() while the door waits for its
  // output to be read.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  pid_ = fork();
  if (pid_ == 0) {
    // Only a session leader can take a controlling terminal, so setsid comes before TIOCSCTTY.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    // Out of the way first, then into place: the pty on 0, 1, 2, MIS's
    // listening socket on 3, something else on 4, the caller's socket on 5
    // (another caller's on 6).
    const int from[] = {slave_, listener_, side_[1], mis_, other_};
    int high[5];
    // The sources may themselves be numbered 0 to 6, where a dup2 could overwrite one not yet
    // copied. Copies from 100 up cannot collide; -1 marks a missing second caller.
    for (int i = 0; i < 5; ++i) high[i] = from[i] < 0 ? -1 : fcntl(from[i], F_DUPFD, 100 + i);
    for (int fd : {0, 1, 2}) dup2(high[0], fd);
    for (int i = 1; i < 5; ++i) {
      if (high[i] >= 0) dup2(high[i], 2 + i);
    }
    // The copies at 100 and up do not have close-on-exec set, so they are closed by hand.
    for (int fd = 7; fd < 1024; ++fd) close(fd);
    setenv("VNX_DELAY_SCALE", "0", 1);
    // Variables of the shell running the tests must not reach the door; setup.env comes later and
    // may set them again.
    unsetenv("SBBSNODE");
    unsetenv("WWIV_INSTANCE");
    for (const std::string& e : setup.env) putenv(strdup(e.c_str()));
    if (chdir(mystic_dir_.path().c_str()) != 0) _exit(126);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Started after the fork, so the child is copied from a process whose relay is not yet running.
  thread_ = std::thread([this] { relay(); });
}

MysticNode::~MysticNode() {
  if (status_ == -2 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // The relay sees this within its 50 ms poll. It must be joined before the descriptors close, or
  // it could use a closed or reused number.
  stop_ = true;
  thread_.join();
  for (int fd : {listener_, caller_, mis_, other_, other_client_, side_[0], side_[1], master_,
                 slave_}) {
    if (fd >= 0) close(fd);
  }
}

// MIS: the caller's bytes, telnet undone, to the pty a round at a time;
// the pty's bytes to the caller as they are.
void MysticNode::relay() {
  std::string pending;        // undone bytes for the pty
  std::size_t round_left = 0; // what this round still hands over
  bool caller_open = true;
  int state = 0;
  char buf[kMisRead];
  while (!stop_) {
    pollfd fds[2];
    nfds_t n = 0;
    int mis_at = -1;
    // While a round is being handed over, MIS does not read the caller.
    if (caller_open && round_left == 0) {
      mis_at = static_cast<int>(n);
      fds[n++] = {mis_, POLLIN, 0};
    }
    const int pty_at = static_cast<int>(n);
    // POLLOUT is asked for only with bytes to hand over; otherwise a writable pty would wake the
    // poll without pause.
    fds[n++] = {master_, static_cast<short>(POLLIN | (round_left > 0 ? POLLOUT : 0)), 0};
    if (poll(fds, n, 50) <= 0) continue;
    if (mis_at >= 0 && fds[mis_at].revents != 0) {
      // MIS's buffer holds kMisRead bytes, what a round left included.
      ssize_t got = read(mis_, buf, kMisRead - pending.size());
      if (got <= 0) {
        // The pty is still drained after the caller has gone, so the door does not block on
        // output.
        caller_open = false;
      } else {
        pending += undo_telnet(std::string(buf, static_cast<std::size_t>(got)), &state);
        // With 16383 bytes pending, 8192 go now and 8191 wait until the caller sends more. What
        // waits is never over 8191, so the next read has room for at least 8192.
        round_left = std::min(pending.size(), kMisRound);
      }
    }
    if (round_left > 0 && (fds[pty_at].revents & POLLOUT)) {
      ssize_t w = write(master_, pending.data(), round_left);
      if (w > 0) {
        pending.erase(0, static_cast<std::size_t>(w));
        round_left -= static_cast<std::size_t>(w);
      }
    }
    if (fds[pty_at].revents & POLLIN) {
      ssize_t got = read(master_, buf, 4096);
      if (got > 0) {
        // Taken before the first output is passed on, so first_modes_ is set by the time the test
        // sees any text.
        if (!first_seen_) {
          tcgetattr(slave_, &first_modes_);
          first_seen_ = true;
        }
        if (caller_open) send_all(mis_, buf, static_cast<std::size_t>(got));
      }
    }
  }
}

void MysticNode::read_caller(int ms) {
  if (caller_closed_) {
    // Keeps the polling loops from spinning once the caller's end is closed.
    usleep(static_cast<useconds_t>(ms) * 1000);
    return;
  }
  pollfd p{caller_, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return;
  char buf[8192];
  ssize_t n = recv(caller_, buf, sizeof buf, 0);
  if (n <= 0) {
    caller_closed_ = true;
    return;
  }
  std::string got(buf, static_cast<std::size_t>(n));
  wire_ += got;
  screen_ += undo_telnet(got, &client_state_);
}

// Looks for the last match in the raw bytes, escape sequences included; with no match it gives
// everything.
std::string MysticNode::wire_after(const std::string& text) const {
  std::size_t at = wire_.rfind(text);
  return at == std::string::npos ? wire_ : wire_.substr(at + text.size());
}

void MysticNode::send(const std::string& keys) {
  std::string coded = support::telnet_encode(keys);
  send_all(caller_, coded.data(), coded.size());
}

// The whole screen is stripped anew each time, and mark_ counts in stripped text. Each call
// therefore matches only what follows the previous match.
bool MysticNode::expect(const std::string& text, int ms) {
  long long end = monotonic_ms() + ms;
  for (;;) {
    std::string plain = support::strip_ansi(screen_);
    std::size_t at = plain.find(text, mark_);
    if (at != std::string::npos) {
      mark_ = at + text.size();
      return true;
    }
    if (monotonic_ms() > end || caller_closed_) return false;
    read_caller(20);
  }
}

// Reading the caller while waiting matters: if that socket filled, the relay would block in
// send_all and the door's output would stall. On timeout the door is killed and -1 is kept for
// later calls.
int MysticNode::wait_exit(int ms) {
  long long end = monotonic_ms() + ms;
  while (status_ == -2) {
    int st;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (monotonic_ms() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      status_ = -1;
      break;
    }
    read_caller(20);
  }
  return status_;
}

bool MysticNode::caller_dropped(int ms) {
  long long end = monotonic_ms() + ms;
  while (!caller_closed_ && monotonic_ms() < end) read_caller(20);
  return caller_closed_;
}

bool MysticNode::others_untouched() {
  int client = -1;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool listening = connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  pollfd p{listener_, POLLIN, 0};
  // A connect alone succeeds through the backlog; accepting shows the listener still works. The
  // poll keeps accept from blocking.
  int accepted = listening && poll(&p, 1, 2000) == 1 ? accept(listener_, nullptr, nullptr) : -1;
  listening = accepted >= 0;
  if (accepted >= 0) close(accepted);
  close(client);
  // Both directions are tried, since a socket can be shut down in one only.
  bool side = send_all(side_[0], "ping", 4) && read_exactly(side_[1], "ping") &&
              send_all(side_[1], "pong", 4) && read_exactly(side_[0], "pong");
  bool other = true;
  if (other_ >= 0) {
    other = send_all(other_client_, "hi", 2) && read_exactly(other_, "hi") &&
            send_all(other_, "ho", 2) && read_exactly(other_client_, "ho");
  }
  return listening && side && other;
}

termios MysticNode::modes() const {
  termios t;
  tcgetattr(slave_, &t);
  return t;
}

}  // namespace e2e
