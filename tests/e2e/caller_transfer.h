// The caller's terminal program for a file transfer: a real lrzsz program
// run on the caller's end of the line, as a terminal's ZModem or XModem
// would, with the bytes telnet coded on a telnet line (0xFF doubled towards
// the door, IAC sequences undone from it).

#ifndef VORNIX_TESTS_E2E_CALLER_TRANSFER_H_
#define VORNIX_TESTS_E2E_CALLER_TRANSFER_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace caller_transfer {

inline long long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

inline bool write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Undoes telnet coding of bytes from the door, across reads.
class TelnetIn {
 public:
  std::string decode(const std::string& in) {
    std::string out;
    for (char ch : in) {
      unsigned char c = static_cast<unsigned char>(ch);
      switch (state_) {
        case kData:
          if (c == 0xFF) state_ = kIac;
          else out.push_back(ch);
          break;
        case kIac:
          if (c == 0xFF) {
            out.push_back(ch);
            state_ = kData;
          } else if (c == 0xFA) {
            state_ = kSub;
          } else if (c >= 0xFB && c <= 0xFE) {
            state_ = kOption;
          } else {
            state_ = kData;
          }
          break;
        case kOption:
          state_ = kData;
          break;
        case kSub:
          if (c == 0xFF) state_ = kSubIac;
          break;
        case kSubIac:
          state_ = c == 0xF0 ? kData : kSub;
          break;
      }
    }
    return out;
  }

 private:
  enum State { kData, kIac, kOption, kSub, kSubIac };
  State state_ = kData;
};

inline std::string telnet_encode(const std::string& in) {
  std::string out;
  for (char ch : in) {
    out.push_back(ch);
    if (static_cast<unsigned char>(ch) == 0xFF) out.push_back(ch);
  }
  return out;
}

struct Result {
  int status = -1;        // the program's exit status; -1 when it was killed on time-out
  std::string from_door;  // every byte the door sent while it ran (decoded)
  std::string errors;     // the program's standard error
};

// Runs `argv` in `dir` with the caller's end `line_fd` of the door's line;
// `already` holds bytes the door sent that the test has read before the
// program started.  Gives up after `timeout_ms`.
inline Result run(int line_fd, bool telnet, const std::vector<std::string>& argv,
                  const std::string& dir, const std::string& already = "",
                  int timeout_ms = 60000) {
  Result r;
  int sv[2];
  int err[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0 || pipe(err) != 0) return r;
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(sv[1], 0);
    dup2(sv[1], 1);
    dup2(err[1], 2);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    setenv("LC_ALL", "C", 1);
    unsetenv("LANGUAGE");
    unsetenv("ZMODEM_RESTRICTED");
    setenv("SHELL", "/bin/sh", 1);
    signal(SIGPIPE, SIG_DFL);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(sv[1]);
  close(err[1]);
  int prog = sv[0];
  fcntl(prog, F_SETFL, fcntl(prog, F_GETFL) | O_NONBLOCK);
  fcntl(err[0], F_SETFL, fcntl(err[0], F_GETFL) | O_NONBLOCK);
  TelnetIn decoder;
  std::string first = telnet ? decoder.decode(already) : already;
  r.from_door += first;
  write_all(prog, first);

  long long end = now_ms() + timeout_ms;
  bool exited = false;
  int status = 0;
  char buf[16384];
  for (;;) {
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    pollfd p[3] = {{line_fd, static_cast<short>(exited ? 0 : POLLIN), 0},
                   {prog, POLLIN, 0},
                   {err[0], POLLIN, 0}};
    int n = poll(p, 3, exited ? 0 : 20);
    bool moved = false;
    if (n > 0 && (p[1].revents & (POLLIN | POLLHUP))) {
      ssize_t got = read(prog, buf, sizeof buf);
      if (got > 0) {
        std::string data(buf, static_cast<std::size_t>(got));
        write_all(line_fd, telnet ? telnet_encode(data) : data);
        moved = true;
      }
    }
    if (n > 0 && (p[2].revents & POLLIN)) {
      ssize_t got = read(err[0], buf, sizeof buf);
      if (got > 0) r.errors.append(buf, static_cast<std::size_t>(got));
    }
    if (!exited && n > 0 && (p[0].revents & (POLLIN | POLLHUP))) {
      ssize_t got = read(line_fd, buf, sizeof buf);
      if (got > 0) {
        std::string data(buf, static_cast<std::size_t>(got));
        if (telnet) data = decoder.decode(data);
        r.from_door += data;
        write_all(prog, data);
        moved = true;
      }
    }
    if (exited && !moved) break;  // what the program wrote last is on its way
    if (!exited && now_ms() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(prog);
      close(err[0]);
      return r;
    }
  }
  close(prog);
  close(err[0]);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

}  // namespace caller_transfer

#endif  // VORNIX_TESTS_E2E_CALLER_TRANSFER_H_
