/*
 * Starts programs in child processes and talks to them over a socket pair, a pty, an accepted
 * connection or plain pipes. A Caller forks in its constructor; after that pump is the one place
 * that reads the line, adding to out_ and answering cursor questions, and expect, drain and
 * wait_exit are loops around it with a deadline. They share closed_, set once the line has ended,
 * and status_, which is -2 until the child has been reaped. run_piped stands apart: it feeds fixed
 * input, collects the output and reaps the child in one call.
 */
#include "tests/support/caller.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "base/write_all.h"
#include "tests/support/files.h"

namespace support {
namespace {

[[noreturn]] void exec_child(const std::string& prog, const std::vector<std::string>& args,
                             const std::string& dir, const std::vector<std::string>& env,
                             bool delay_zero) {
  // The directory changes before execv, so a relative prog is looked up from dir. Status 126 means
  // dir could not be entered, 127 that the program could not be run.
  if (chdir(dir.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(prog.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (delay_zero) setenv("VNX_DELAY_SCALE", "0", 1);
  unsetenv("SBBSNODE");
  // Sessions under test keep their console sockets to themselves.
  setenv("VNX_CONSOLE_DIR", (dir + "/.vnx-consoles").c_str(), 1);
  // The test's own entries go in last, so they win over the values set above.
  for (const auto& e : env) putenv(strdup(e.c_str()));
  // An ignored signal stays ignored across execv, and run_piped ignores SIGPIPE in the test
  // process, so the program gets the default back here.
  signal(SIGPIPE, SIG_DFL);
  execv(prog.c_str(), argv.data());
  _exit(127);
}

}  // namespace

#ifndef VNX_PROGRAM_DIR
#define VNX_PROGRAM_DIR VNX_BIN_DIR
#endif

std::string program(const std::string& name) { return std::string(VNX_PROGRAM_DIR) + "/" + name; }

#ifndef VNX_EMULATOR
std::vector<std::string> run_words(const std::string& path) { return {path}; }

std::string copy_program(const std::string& name, const std::string& dir) {
  const std::string copy = dir + "/" + name;
  write_file(copy, read_file(program(name)));
  chmod(copy.c_str(), 0755);
  return copy;
}
#else
std::vector<std::string> run_words(const std::string& path) {
  std::vector<std::string> words;
  std::string line = VNX_EMULATOR;
  for (std::string::size_type at = 0; at < line.size();) {
    std::string::size_type space = line.find(' ', at);
    if (space == std::string::npos) space = line.size();
    // Skips the empty word between two spaces: in "emu  -x" the spaces at 3 and 4 give "emu", then
    // nothing, then "-x".
    if (space > at) words.push_back(line.substr(at, space - at));
    at = space + 1;
  }
  words.push_back(path);
  return words;
}

// The program runs under the emulator, which names it as the running
// program, so the copy lies in a directory of its own whose dsz is the one
// beside the launcher (emulated_programs.cmake lays out the build's so).
std::string copy_program(const std::string& name, const std::string& dir) {
  const std::string target = dir + "/.target";
  mkdir(target.c_str(), 0755);
  write_file(target + "/" + name, read_file(std::string(VNX_BIN_DIR) + "/" + name));
  chmod((target + "/" + name).c_str(), 0755);
  // The link is relative to .target, so it leads to dir/dsz, which may be written later.
  symlink("../dsz", (target + "/dsz").c_str());
  // The emulator gives the program the launcher's name as its own.
  std::vector<std::string> words = run_words(target + "/" + name);
  // The options go in before the last word, the program's path. "$0" stays quoted for the
  // launcher's shell to expand.
  words.insert(words.end() - 1, {"-0", "\"$0\""});
  std::string line = "exec";
  for (const std::string& w : words) line += " " + w;
  const std::string launcher = dir + "/" + name;
  write_file(launcher, "#!/bin/sh\n" + line + " \"$@\"\n");
  chmod(launcher.c_str(), 0755);
  return launcher;
}
#endif

Caller::Caller(const std::string& prog, const std::vector<std::string>& args,
               const std::string& dir, const Options& options)
    : answers_(options.terminal != Terminal::kSilent),
      cursor_(options.terminal == Terminal::kUtf8 ? Charset::kUtf8 : Charset::kCp437) {
  int err_pipe[2] = {-1, -1};
  if (options.link == Link::kPty) {
    int master = -1;
    pid_ = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid_ == 0) exec_child(prog, args, dir, options.env, options.delay_scale_zero);
    fd_ = master;
    return;
  }
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) abort();
  if (pipe(err_pipe) != 0) abort();
  pid_ = fork();
  if (pid_ == 0) {
    close(sv[0]);
    close(err_pipe[0]);
    int devnull = open("/dev/null", O_RDWR);
    if (options.link == Link::kConnect) {
      dup2(devnull, 0);
      dup2(devnull, 1);
    } else if (options.link == Link::kSocket) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(sv[1], 3);
    } else {
      dup2(sv[1], 0);
      dup2(sv[1], 1);
    }
    // Copies whatever descriptor 1 is by now, so it must follow the set-up above: with
    // stderr_to_link that is the line for kStdio but /dev/null for kSocket.
    dup2(options.stderr_to_link ? 1 : err_pipe[1], 2);
    for (int fd = 4; fd < 256; ++fd) close(fd);
    if (options.link != Link::kSocket) close(3);
    exec_child(prog, args, dir, options.env, options.delay_scale_zero);
  }
  if (options.link == Link::kSocket && options.bbs_holds_socket) {
    bbs_fd_ = sv[1];
    // Keeps programs started later from inheriting this copy, which would hold the line open after
    // the Caller closes its own.
    fcntl(bbs_fd_, F_SETFD, FD_CLOEXEC);
  } else {
    close(sv[1]);
  }
  close(err_pipe[1]);
  fd_ = sv[0];
  err_fd_ = err_pipe[0];
  if (options.link == Link::kConnect) {
    close(fd_);
    fd_ = -1;
    pollfd p{options.listener, POLLIN, 0};
    if (poll(&p, 1, options.connect_timeout_ms) > 0) fd_ = accept(options.listener, nullptr, nullptr);
    // Marking the line closed makes expect give up at once and keeps drain from spinning, as pump
    // returns immediately without a descriptor.
    if (fd_ < 0) closed_ = true;  // the door never connected
  }
}

Caller::~Caller() {
  // Only a child not yet reaped is killed; after wait_exit has reaped it, its pid may belong to
  // another process.
  if (status_ == -2 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fd_ >= 0) close(fd_);
  if (err_fd_ >= 0) close(err_fd_);
  if (bbs_fd_ >= 0) close(bbs_fd_);
}

void Caller::send(const std::string& bytes) {
  if (fd_ >= 0) write_all(fd_, bytes);  // a caller whose line has gone just stops
}

bool Caller::pump(int timeout_ms) {
  if (fd_ < 0 || closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  int r = poll(&p, 1, timeout_ms);
  if (r <= 0) return false;
  char buf[4096];
  ssize_t n = read(fd_, buf, sizeof buf);
  // A read error counts as the end too: on Linux a pty's master gives EIO, not end of file, once
  // the other side is closed.
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  out_.append(buf, static_cast<std::size_t>(n));
  if (answers_) send(cursor_.feed(std::string(buf, static_cast<std::size_t>(n))));
  return true;
}

bool Caller::expect(const std::string& text, int timeout_ms) {
  long long end = monotonic_ms() + timeout_ms;
  for (;;) {
    // Searches all text kept since the mark, so a match split over two reads is found. With "Name:
    // Name: " received, the first wait for "Name: " moves the mark to 6 and a second one to 12.
    std::size_t at = out_.find(text, mark_);
    if (at != std::string::npos) {
      mark_ = at + text.size();
      return true;
    }
    long long left = end - monotonic_ms();
    if (left <= 0 || closed_) return false;
    pump(static_cast<int>(left));
  }
}

std::string Caller::drain(int ms) {
  // Only bytes arriving from here on are returned. The mark stays put, so a later expect can still
  // match them.
  std::size_t start = out_.size();
  long long end = monotonic_ms() + ms;
  while (!closed_) {
    long long left = end - monotonic_ms();
    if (left <= 0) break;
    pump(static_cast<int>(left));
  }
  return out_.substr(start);
}

void Caller::hang_up() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  closed_ = true;
}

int Caller::wait_exit(int timeout_ms) {
  // A child can be reaped only once, so later calls return the stored status.
  if (status_ != -2) return status_;
  long long end = monotonic_ms() + timeout_ms;
  for (;;) {
    int st;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // Output may still be waiting in the line after the exit; reads on until 50 ms pass with
      // nothing new or the line ends.
      while (pump(50)) {
      }
      // A program ended by signal 15, say, gives 128 + 15 = 143.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return status_;
    }
    if (monotonic_ms() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      status_ = -1;
      return -1;
    }
    // Once the line is closed pump returns at once, and the sleep keeps this loop from using a
    // whole processor.
    if (!pump(20)) usleep(5000);
  }
}

std::string Caller::stderr_text() {
  if (err_fd_ < 0) return err_;
  for (;;) {
    pollfd p{err_fd_, POLLIN, 0};
    // While the program has not been reaped, takes only what is already there; afterwards waits up
    // to 200 ms for the rest.
    if (poll(&p, 1, status_ == -2 ? 0 : 200) <= 0) break;
    char buf[1024];
    ssize_t n = read(err_fd_, buf, sizeof buf);
    if (n <= 0) break;
    err_.append(buf, static_cast<std::size_t>(n));
  }
  return err_;
}

int run_piped(const std::string& prog, const std::vector<std::string>& args,
              const std::string& dir, const std::string& input, std::string* out,
              const std::vector<std::string>& env, const std::function<bool()>& prepare) {
  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) abort();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(out_pipe[1], 2);
    // Closes the child's copy of the input pipe's writing end as well; left open, it would keep
    // the program from ever seeing end of input.
    for (int fd = 3; fd < 256; ++fd) close(fd);
    // Runs before exec_child changes directory, so dir must be open to the user that prepare
    // switches to.
    if (prepare && !prepare()) _exit(kNotStarted);
    exec_child(prog, args, dir, env, true);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  // Writing to a program that has already ended then fails with an error instead of killing the
  // test process.
  signal(SIGPIPE, SIG_IGN);
  write_all(in_pipe[1], input);  // a program that stops reading gets no more
  close(in_pipe[1]);
  std::string got;
  char buf[4096];
  long long end = monotonic_ms() + 20000;
  for (;;) {
    pollfd p{out_pipe[0], POLLIN, 0};
    // Waits in short turns so that the 20-second limit is noticed even when the program prints
    // nothing. A program killed for it returns 128 + 9 = 137.
    int r = poll(&p, 1, 200);
    if (r > 0) {
      ssize_t n = read(out_pipe[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    if (monotonic_ms() > end) {
      kill(pid, SIGKILL);
      break;
    }
  }
  close(out_pipe[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (out != nullptr) *out = got;
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace support
