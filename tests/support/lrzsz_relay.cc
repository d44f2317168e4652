/*
 * Runs an lrzsz program in a child process and carries its bytes to and from a test's line, with
 * optional telnet coding, injected commands and a kill after a set amount. The constructor forks
 * the program onto one end of a socket pair and starts a thread in relay, which polls the program,
 * its stderr and the line. Program output goes through towards_line; line input goes through
 * towards_program, whose telnet replies join the bytes bound for the line. wait and ended settle
 * status_, where -2 means not yet reaped.
 */
#include "tests/support/lrzsz_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/program_path.h"

namespace support {
namespace {

// Telnet commands a client out of BINARY mode mixes into its data, one
// every kCommandEvery bytes: NOP; DO BINARY; SB TERMINAL-TYPE IS "ANSI" SE.
const std::string kCommands[] = {
    std::string("\xFF\xF1", 2),
    std::string("\xFF\xFD\x00", 3),
    std::string("\xFF\xFA\x18\x00"
                "ANSI\xFF\xF0",
                10),
};
constexpr std::size_t kCommandEvery = 700;

// Sends what it can of *pending without blocking; false when the socket
// is gone.
bool push(int fd, std::string* pending) {
  if (pending->empty()) return true;
  // MSG_DONTWAIT keeps a full socket from stalling the relay thread, and the unsent bytes stay
  // pending; MSG_NOSIGNAL turns a closed peer into an error return.
  const ssize_t n = send(fd, pending->data(), pending->size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n > 0) pending->erase(0, static_cast<std::size_t>(n));
  return n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

long read_some(int fd, std::string* out) {
  char buf[16384];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) out->append(buf, static_cast<std::size_t>(n));
  return n;
}

[[noreturn]] void exec_program(const std::vector<std::string>& argv, const std::string& dir,
                               int line, int err) {
  dup2(line, 0);
  dup2(line, 1);
  dup2(err, 2);
  // Descriptors inherited through fork would hold the relay's own socket and pipe ends open,
  // hiding end of file from the program. The dup2 calls come first because this closes the
  // originals.
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  if (chdir(dir.c_str()) != 0) _exit(126);
  setenv("LC_ALL", "C", 1);
  unsetenv("LANGUAGE");
  unsetenv("ZMODEM_RESTRICTED");
  setenv("SHELL", "/bin/sh", 1);
  // An ignored SIGPIPE survives exec, and the constructor ignores it before forking.
  signal(SIGPIPE, SIG_DFL);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

}  // namespace

// Doubles 0xFF, which telnet reserves for commands: 41 FF 42 becomes 41 FF FF 42.
std::string telnet_encode(const std::string& bytes) {
  std::string out;
  for (char ch : bytes) {
    out.push_back(ch);
    if (static_cast<unsigned char>(ch) == 0xFF) out.push_back(ch);
  }
  return out;
}

LrzszRelay::LrzszRelay(const std::vector<std::string>& argv, const std::string& dir, int line,
                       const RelayOptions& options)
    : options_(options), line_(line) {
  int sv[2], err[2], go[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0 || pipe(err) != 0 || pipe(go) != 0) abort();
  signal(SIGPIPE, SIG_IGN);
  pid_ = fork();
  if (pid_ == 0) {
    if (options.start_on_first_byte) {
      char byte;
      close(go[1]);
      if (read(go[0], &byte, 1) != 1) _exit(125);
    }
    exec_program(argv, dir, sv[1], err[1]);
  }
  // The parent drops its copies of the child's ends so that end_ and err_ can reach end of file
  // once the program exits.
  close(sv[1]);
  close(err[1]);
  close(go[0]);
  go_ = go[1];
  if (!options.start_on_first_byte) {
    close(go_);
    go_ = -1;
  }
  end_ = sv[0];
  err_ = err[0];
  fcntl(end_, F_SETFL, O_NONBLOCK);
  fcntl(err_, F_SETFL, O_NONBLOCK);
  thread_ = std::thread([this] { relay(); });
}

// A program not yet reaped is killed first, then the thread is stopped and joined, and only then
// are the descriptors it polls closed. line_ is left open for the caller.
LrzszRelay::~LrzszRelay() {
  if (status_ == -2 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (end_ >= 0) close(end_);
  if (err_ >= 0) close(err_);
  if (go_ >= 0) close(go_);
}

void LrzszRelay::towards_line(const std::string& got, std::string* to_line) {
  if (options_.telnet == Telnet::kNone) {
    *to_line += got;
    return;
  }
  for (char c : got) {
    to_line->push_back(c);
    if (c == '\xFF') to_line->push_back(c);
    if (options_.telnet != Telnet::kNotBinary) continue;
    // Outside BINARY mode telnet sends a bare CR as CR NUL; an agreed DO BINARY stops the padding.
    if (c == '\r' && !sends_binary_) to_line->push_back('\0');
    // Counts program bytes, not the doubled 0xFF or the added NUL: 2100 of them bring each of the
    // three commands once.
    if (++since_command_ >= kCommandEvery) {
      *to_line += kCommands[command_++ % 3];
      since_command_ = 0;
    }
  }
}

// Handles WILL to DONT, 0xFB to 0xFE, so verb - 0xFB stays within kNames. Under kAgree, DO yields
// FF FB 00 and turns on sends_binary_; under kRefuse it yields FF FC 00.
void LrzszRelay::answer_binary(unsigned char verb, std::string* to_line) {
  static const char* const kNames[] = {"WILL", "WONT", "DO", "DONT"};
  binary_commands_ += std::string(binary_commands_.empty() ? "" : " ") + kNames[verb - 0xFB];
  BinaryAnswer answer = options_.binary;
  if (answer == BinaryAnswer::kAsItIs) {
    answer = options_.telnet == Telnet::kBinary ? BinaryAnswer::kAgree : BinaryAnswer::kRefuse;
  }
  const bool asks = verb == 0xFB || verb == 0xFD;  // WILL or DO
  const bool about_our_sending = verb == 0xFD || verb == 0xFE;  // DO or DONT
  if (about_our_sending) sends_binary_ = asks && answer == BinaryAnswer::kAgree;
  if (answer == BinaryAnswer::kIgnore) return;
  const bool yes = asks && answer == BinaryAnswer::kAgree;
  // DO is answered with WILL / WONT, WILL with DO / DONT.
  const char reply = about_our_sending ? (yes ? '\xFB' : '\xFC') : (yes ? '\xFD' : '\xFE');
  *to_line += std::string{'\xFF', reply, '\0'};
}

// decode_ and verb_ outlive the call, so a command split between two reads is still recognised.
// Decoded bytes go both to the record in to_program_ and to the pending to_peer.
void LrzszRelay::towards_program(const std::string& raw, std::string* to_peer,
                                 std::string* to_line) {
  std::string got;
  for (char c : raw) {
    if (options_.lf_to_crlf && c == '\n') got.push_back('\r');
    got.push_back(c);
  }
  std::string data;
  for (char c : got) {
    if (options_.telnet == Telnet::kNone) {
      data.push_back(c);
      continue;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    switch (decode_) {
      // A NUL after CR is padding and is dropped, so 0D 00 41 gives 0D 41; another byte is handled
      // as ordinary data, 0xFF included.
      case kCr:
        decode_ = kData;
        if (u == 0) break;
        [[fallthrough]];
      case kData:
        if (u == 0xFF) {
          decode_ = kIac;
        } else {
          data.push_back(c);
          if (u == '\r' && options_.strip_cr_nul) decode_ = kCr;
        }
        break;
      case kIac:
        if (u == 0xFF) {
          data.push_back(c);
          decode_ = kData;
        } else {
          verb_ = u;
          if (u < 0xFB) stray_command_ = true;
          // SB opens a block that is skipped up to IAC SE, WILL to DONT wait for their option
          // byte, and other commands end here.
          decode_ = u == 0xFA ? kSub : (u >= 0xFB ? kOption : kData);
        }
        break;
      case kOption:
        if (u == 0) {
          answer_binary(verb_, to_line);
        } else {
          stray_command_ = true;
        }
        decode_ = kData;
        break;
      case kSub: if (u == 0xFF) decode_ = kSubIac; break;
      case kSubIac: decode_ = u == 0xF0 ? kData : kSub; break;
    }
  }
  to_program_ += data;
  *to_peer += data;
}

void LrzszRelay::relay() {
  std::string to_line, to_peer;
  long passed = 0;  // bytes either way
  bool killed = false, peer_eof = false, line_ok = true, err_open = true;
  from_line_ = options_.already;
  towards_program(options_.already, &to_peer, &to_line);
  auto kill_now = [&] {
    kill(pid_, SIGKILL);
    killed = true;
    if (options_.hang_up_on_kill) shutdown(line_, SHUT_RDWR);
  };
  while (!stop_) {
    if (peer_eof && (to_line.empty() || !line_ok || killed) && !err_open) return;
    // With hand_line_back, reading stops at the program's end, leaving later bytes in the line for
    // its next reader.
    const bool read_line = line_ok && !killed && !(peer_eof && options_.hand_line_back);
    pollfd fds[3] = {{end_, static_cast<short>(peer_eof ? 0 : POLLIN), 0},
                     {line_, static_cast<short>(read_line ? POLLIN : 0), 0},
                     {err_, static_cast<short>(err_open ? POLLIN : 0), 0}};
    if (!to_peer.empty() && !peer_eof) fds[0].events |= POLLOUT;
    if (!to_line.empty() && line_ok && !killed) fds[1].events |= POLLOUT;
    // The 50 ms limit lets the loop notice stop_ on a quiet line.
    if (poll(fds, 3, 50) < 0 && errno != EINTR) return;

    if (err_open && fds[2].revents != 0) {
      const long n = read_some(err_, &log_);
      if (n == 0 || (n < 0 && errno != EAGAIN)) err_open = false;
    }
    if (!peer_eof && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      std::string got;
      const long n = read_some(end_, &got);
      if (n == 0 || (n < 0 && errno != EAGAIN)) peer_eof = true;
      if (n > 0 && !killed) {
        passed += n;
        // The chunk that reaches the limit is not passed on: with kill_after 1000 and 900 bytes
        // passed, a 200-byte read kills the program and is dropped.
        if (options_.kill_after >= 0 && passed >= options_.kill_after) {
          kill_now();
        } else {
          towards_line(got, &to_line);
        }
      }
    }
    if (read_line && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      std::string got;
      const long n = read_some(line_, &got);
      if (n == 0 || (n < 0 && errno != EAGAIN)) {
        line_ok = false;
        shutdown(end_, SHUT_WR);  // the program sees the line close
      }
      from_line_ += got;
      passed += static_cast<long>(got.size());
      // The first bytes from the line release a program held back at its start; the pipe is needed
      // only once, so it is closed after that.
      if (go_ >= 0 && !got.empty()) {
        const char byte = 1;
        if (write(go_, &byte, 1) == 1) {
          close(go_);
          go_ = -1;
        }
      }
      if (options_.kill_after >= 0 && passed >= options_.kill_after) {
        kill_now();
        got.clear();
      }
      towards_program(got, &to_peer, &to_line);
    }
    // A program that no longer reads loses its pending input but may still have output to deliver,
    // so the loop goes on to its end of file.
    if (!peer_eof && !killed && !push(end_, &to_peer)) to_peer.clear();
    if (line_ok && !killed && !push(line_, &to_line)) line_ok = false;
  }
}

bool LrzszRelay::ended() {
  if (status_ != -2) return true;
  int st = 0;
  if (waitpid(pid_, &st, WNOHANG) != pid_) return false;
  // Follows the shell's rule: a program ended by SIGKILL, signal 9, gives 137.
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return true;
}

// Looks every 10 ms and kills the program at the timeout, giving -1. The join before each return
// means the relay thread is done changing what it collected.
int LrzszRelay::wait(int timeout_ms) {
  if (status_ != -2) {
    if (thread_.joinable()) thread_.join();
    return status_;
  }
  int st = 0;
  for (int waited = 0;; waited += 10) {
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) break;
    if (waited >= timeout_ms) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      status_ = -1;
      break;
    }
    usleep(10000);
  }
  if (status_ != -1) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  if (thread_.joinable()) thread_.join();
  return status_;
}

bool lrzsz_installed() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  // All six names must be found, since the commands built below draw on each of them.
  for (const char* prog : {"sz", "rz", "sb", "rb", "sx", "rx"}) {
    if (find_on_path(prog, path).empty()) return false;
  }
  return true;
}

std::vector<std::string> lrzsz_receiver(char protocol, const std::string& name) {
  // Setting 0x20 folds ASCII capitals, so 'X' (0x58) matches 'x' (0x78). Only the XMODEM receiver
  // is given a name, as that protocol carries none.
  switch (protocol | 0x20) {
    case 'x': return {"rx", "-q", "-c", name};
    case 'y': return {"rb", "-q"};
    default: return {"rz", "-q"};
  }
}

std::vector<std::string> lrzsz_sender(char protocol, const std::string& name) {
  switch (protocol | 0x20) {
    case 'x': return {"sx", "-q", name};
    case 'y': return {"sb", "-q", "-k", name};
    default: return {"sz", "-q", name};
  }
}

}  // namespace support
