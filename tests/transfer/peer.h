// The caller's side of a dsz transfer: a real lrzsz program playing the
// caller's terminal program, joined to dsz's line through a small relay.
//
// The relay passes bytes unchanged on a raw line.  On a telnet line it is
// the caller's telnet client: towards dsz it doubles 0xFF, sends CR as
// CR NUL (a client not in BINARY mode) and mixes in telnet commands, option
// negotiations and sub-negotiations; from dsz it takes IAC IAC as 0xFF
// (and, out of BINARY mode, CR NUL as CR).
// It can also kill the program part-way through a transfer.

#ifndef VORNIX_TESTS_TRANSFER_PEER_H_
#define VORNIX_TESTS_TRANSFER_PEER_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace transfer_test {

// How the caller's telnet client answers dsz's request for BINARY mode.
enum class BinaryAnswer { kRefuse, kAgree, kIgnore };

struct PeerOptions {
  bool telnet = false;
  // Once agreed, the client sends CR as it is (no NUL after it) until dsz
  // asks it back out of BINARY mode.
  BinaryAnswer binary = BinaryAnswer::kRefuse;
  // A host between dsz and the caller that rewrites every LF dsz sends as
  // CR LF (ENiGMA does so to everything a door sends).
  bool lf_to_crlf = false;
  // On a telnet line: the client is out of BINARY mode for what it
  // receives too, and takes CR NUL from dsz as CR.
  bool strip_cr_nul = false;
  // Start the program only when dsz's first bytes arrive, as a terminal
  // program starts its ZModem receiver on the sender's "rz\r" greeting.
  bool start_on_first_byte = false;
  // Kill the program (SIGKILL) once this many bytes have passed between it
  // and dsz, either way; -1: never.  Nothing more passes after the kill.
  long kill_after = -1;
  // After the kill, also shut the line down (the caller hung up); else the
  // line stays open and silent.
  bool hang_up_on_kill = false;
};

class Peer {
 public:
  // Starts `argv` (found on PATH) in `dir`; `line` is the caller's end of
  // dsz's connection, which the relay uses until wait() returns.
  Peer(const std::vector<std::string>& argv, const std::string& dir, int line,
       const PeerOptions& options = PeerOptions());
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // Waits for the program to end: its exit status, 128 + n for signal n,
  // or -1 when it had to be killed after `timeout_ms`.
  int wait(int timeout_ms = 60000);

  // After wait(): everything dsz sent, as it came off the line, and the
  // program's standard error.
  const std::string& from_dsz() const { return from_dsz_; }
  const std::string& log() const { return log_; }

  // After wait(): whether dsz sent a telnet command other than IAC IAC
  // and the negotiation of BINARY mode.
  bool stray_telnet_command() const { return stray_command_; }

  // After wait(): the BINARY negotiations dsz sent, as "DO WILL DONT ...".
  const std::string& binary_commands() const { return binary_commands_; }

 private:
  void relay();

  PeerOptions options_;
  pid_t pid_ = -1;
  int line_ = -1;
  int end_ = -1;  // the relay's end of the program's socket pair
  int err_ = -1;  // the program's standard error
  int go_ = -1;   // writing a byte here lets a waiting program start
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::string from_dsz_;
  std::string log_;
  bool stray_command_ = false;
  std::string binary_commands_;
  int status_ = -2;
};

// Whether every lrzsz program is on PATH.
bool lrzsz_installed();

// Implementation (the test binary picks up only *_test.cc files, so the
// helper lives in its header).

namespace peer_detail {

// Telnet commands the client mixes into its data, one every kCommandEvery
// bytes: NOP; DO BINARY; SB TERMINAL-TYPE IS "ANSI" SE.
inline const std::string kCommands[] = {
    std::string("\xFF\xF1", 2),
    std::string("\xFF\xFD\x00", 3),
    std::string("\xFF\xFA\x18\x00"
                "ANSI\xFF\xF0",
                10),
};
inline constexpr std::size_t kCommandEvery = 700;

// Sends what it can of *pending without blocking; false when the socket
// is gone.
inline bool push(int fd, std::string* pending) {
  if (pending->empty()) return true;
  const ssize_t n = send(fd, pending->data(), pending->size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n > 0) pending->erase(0, static_cast<std::size_t>(n));
  return n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

inline long read_some(int fd, std::string* out) {
  char buf[16384];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) out->append(buf, static_cast<std::size_t>(n));
  return n;
}

}  // namespace peer_detail

inline Peer::Peer(const std::vector<std::string>& argv, const std::string& dir, int line,
           const PeerOptions& options)
    : options_(options), line_(line) {
  int sv[2], err[2], go[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0 || pipe(err) != 0 || pipe(go) != 0) abort();
  pid_ = fork();
  if (pid_ == 0) {
    if (options.start_on_first_byte) {
      char byte;
      close(go[1]);
      if (read(go[0], &byte, 1) != 1) _exit(125);
    }
    dup2(sv[1], 0);
    dup2(sv[1], 1);
    dup2(err[1], 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("LC_ALL", "C", 1);
    unsetenv("LANGUAGE");
    unsetenv("ZMODEM_RESTRICTED");
    signal(SIGPIPE, SIG_DFL);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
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

inline Peer::~Peer() {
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

inline void Peer::relay() {
  std::string to_line, to_peer;
  long passed = 0;  // bytes either way
  std::size_t since_command = 0, command = 0;
  bool killed = false, peer_eof = false, line_ok = true, err_open = true;
  enum { kData, kCr, kIac, kOption, kSub, kSubIac } decode = kData;
  unsigned char verb = 0;
  bool sends_binary = false;  // CR goes without a NUL
  // The client's answer to dsz's negotiation of BINARY (option 0).
  auto answer = [&](unsigned char v) {
    static const char* const kNames[] = {"WILL", "WONT", "DO", "DONT"};
    binary_commands_ += std::string(binary_commands_.empty() ? "" : " ") + kNames[v - 0xFB];
    const bool asks = v == 0xFB || v == 0xFD;  // WILL or DO
    if (v == 0xFD || v == 0xFE) sends_binary = asks && options_.binary == BinaryAnswer::kAgree;
    if (options_.binary == BinaryAnswer::kIgnore) return;
    const bool yes = asks && options_.binary == BinaryAnswer::kAgree;
    // DO is answered with WILL / WONT, WILL with DO / DONT.
    const bool to_do = v == 0xFD || v == 0xFE;
    const char reply = to_do ? (yes ? '\xFB' : '\xFC') : (yes ? '\xFD' : '\xFE');
    to_line += std::string{'\xFF', reply, '\0'};
  };
  while (!stop_) {
    if (peer_eof && (to_line.empty() || !line_ok || killed) && !err_open) return;
    pollfd fds[3] = {{end_, static_cast<short>(peer_eof ? 0 : POLLIN), 0},
                     {line_, static_cast<short>(line_ok && !killed ? POLLIN : 0), 0},
                     {err_, static_cast<short>(err_open ? POLLIN : 0), 0}};
    if (!to_peer.empty() && !peer_eof) fds[0].events |= POLLOUT;
    if (!to_line.empty() && line_ok && !killed) fds[1].events |= POLLOUT;
    if (poll(fds, 3, 50) < 0 && errno != EINTR) return;

    if (err_open && fds[2].revents != 0) {
      const long n = peer_detail::read_some(err_, &log_);
      if (n == 0 || (n < 0 && errno != EAGAIN)) err_open = false;
    }
    if (!peer_eof && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      std::string got;
      const long n = peer_detail::read_some(end_, &got);
      if (n == 0 || (n < 0 && errno != EAGAIN)) peer_eof = true;
      if (n > 0 && !killed) {
        passed += n;
        if (options_.kill_after >= 0 && passed >= options_.kill_after) {
          kill(pid_, SIGKILL);
          killed = true;
          if (options_.hang_up_on_kill) shutdown(line_, SHUT_RDWR);
        } else if (!options_.telnet) {
          to_line += got;
        } else {
          for (char c : got) {
            to_line.push_back(c);
            if (c == '\xFF') to_line.push_back(c);
            if (c == '\r' && !sends_binary) to_line.push_back('\0');
            if (++since_command >= peer_detail::kCommandEvery) {
              to_line += peer_detail::kCommands[command++ % 3];
              since_command = 0;
            }
          }
        }
      }
    }
    if (line_ok && !killed && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      std::string got;
      const long n = peer_detail::read_some(line_, &got);
      if (n == 0 || (n < 0 && errno != EAGAIN)) {
        line_ok = false;
        shutdown(end_, SHUT_WR);  // the program sees the line close
      }
      from_dsz_ += got;
      passed += static_cast<long>(got.size());
      if (go_ >= 0 && !got.empty()) {
        const char byte = 1;
        if (write(go_, &byte, 1) == 1) {
          close(go_);
          go_ = -1;
        }
      }
      if (options_.kill_after >= 0 && passed >= options_.kill_after) {
        kill(pid_, SIGKILL);
        killed = true;
        if (options_.hang_up_on_kill) shutdown(line_, SHUT_RDWR);
        got.clear();
      }
      for (char c : got) {
        if (options_.lf_to_crlf && c == '\n') to_peer.push_back('\r');
        if (!options_.telnet) {
          to_peer.push_back(c);
          continue;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        switch (decode) {
          case kCr:
            decode = kData;
            if (u == 0) break;
            [[fallthrough]];
          case kData:
            if (u == 0xFF) {
              decode = kIac;
            } else {
              to_peer.push_back(c);
              if (u == '\r' && options_.strip_cr_nul) decode = kCr;
            }
            break;
          case kIac:
            if (u == 0xFF) {
              to_peer.push_back(c);
              decode = kData;
            } else {
              verb = u;
              if (u < 0xFB) stray_command_ = true;
              decode = u == 0xFA ? kSub : (u >= 0xFB ? kOption : kData);
            }
            break;
          case kOption:
            if (u == 0) {
              answer(verb);
            } else {
              stray_command_ = true;
            }
            decode = kData;
            break;
          case kSub: if (u == 0xFF) decode = kSubIac; break;
          case kSubIac: decode = u == 0xF0 ? kData : kSub; break;
        }
      }
    }
    if (!peer_eof && !killed && !peer_detail::push(end_, &to_peer)) to_peer.clear();
    if (line_ok && !killed && !peer_detail::push(line_, &to_line)) line_ok = false;
  }
}

inline int Peer::wait(int timeout_ms) {
  if (status_ != -2) return status_;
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

inline bool lrzsz_installed() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  for (const char* prog : {"sz", "rz", "sb", "rb", "sx", "rx"}) {
    bool found = false;
    std::string dirs = path;
    std::size_t start = 0;
    while (!found && start <= dirs.size()) {
      std::size_t colon = dirs.find(':', start);
      if (colon == std::string::npos) colon = dirs.size();
      const std::string full = dirs.substr(start, colon - start) + "/" + prog;
      found = access(full.c_str(), X_OK) == 0;
      start = colon + 1;
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace transfer_test

#endif  // VORNIX_TESTS_TRANSFER_PEER_H_
