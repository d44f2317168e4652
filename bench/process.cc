/*
 * Runs one program as a child process and plays the caller at the other end of its line, a socket
 * pair. Reading goes through pump, which keeps the raw bytes, adds the stripped text to shown_ and
 * writes back any reply; the waiting methods call it until their text, the end of the line or a
 * deadline comes. Searches start at mark_, which each match moves on, so output is consumed in
 * order. The child stamps its start time into a shared page, from which the timings count.
 */
#include "bench/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

// The monotonic clock is system-wide, so a time stamped by the child can be subtracted from one
// read here.
long long now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

namespace {

// The environment of the program: ours, with VNX_DELAY_SCALE=0, the
// sysop console's sockets kept in the run's directory (away from any real
// board's on this machine), no SBBSNODE, and the run's own entries.
std::vector<std::string> program_environment(const Launch& launch) {
  std::vector<std::string> extra = {"VNX_DELAY_SCALE=0",
                                    "VNX_CONSOLE_DIR=" + launch.dir + "/.vnx-consoles"};
  for (const std::string& e : launch.env) extra.push_back(e);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = name == "SBBSNODE";
    // Comparing with the "=" included keeps an entry PATH from being replaced by an extra PATHS=x.
    for (const std::string& x : extra) replaced = replaced || x.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const std::string& x : extra) env.push_back(x);
  return env;
}

}  // namespace

Run::Run(const Launch& launch) {
  // A shared mapping, since the child's write to ordinary memory after fork would not reach the
  // parent.
  void* shared = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) std::abort();
  exec_ns_ = static_cast<long long*>(shared);
  *exec_ns_ = 0;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) std::abort();
  // Everything the child needs is made here: between fork and exec it
  // only makes system calls, so runs may start from several threads.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(launch.program.c_str()));
  for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = program_environment(launch);
  std::vector<char*> envp;
  // These pointers lead into env's strings, so env must stay unchanged until execve.
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) std::abort();
  if (pid_ == 0) {
    if (chdir(launch.dir.c_str()) != 0) _exit(126);
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (launch.line_on_fd3) {
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      dup2(sv[1], 3);
    } else {
      dup2(sv[1], 0);
      dup2(sv[1], 1);
    }
    dup2(null_fd, 2);
    // Inherited descriptors go too, so this child cannot hold open the line of another run.
    for (int fd = launch.line_on_fd3 ? 4 : 3; fd < 1024; ++fd) close(fd);
    // An ignored signal stays ignored across exec, so the default is restored first.
    signal(SIGPIPE, SIG_DFL);
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    *exec_ns_ = ts.tv_sec * 1000000000LL + ts.tv_nsec;
    execve(launch.program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held this end too, its reads would never see the line end.
  close(sv[1]);
  fd_ = sv[0];
}

Run::~Run() {
  // finish sets pid_ to -1 once the child is reaped, so a reused process id is never killed here.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fd_ >= 0) close(fd_);
  munmap(exec_ns_, 4096);
}

// False means either a quiet line or its end; callers look at eof_ to tell them apart.
bool Run::pump(int timeout_ms) {
  if (eof_) return false;
  pollfd p{fd_, POLLIN, 0};
  int r = poll(&p, 1, timeout_ms);
  if (r < 0 && errno == EINTR) return true;
  if (r <= 0) return false;
  char buf[65536];
  ssize_t n = read(fd_, buf, sizeof buf);
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  if (first_ns_ < 0) first_ns_ = now_ns();
  out_.append(buf, static_cast<std::size_t>(n));
  received_ += static_cast<std::size_t>(n);
  shown_ += stripper_.feed(std::string(buf, static_cast<std::size_t>(n)));
  send(cursor_.feed(std::string(buf, static_cast<std::size_t>(n))));
  return true;
}

long long Run::first_byte_ns(int timeout_ms) {
  long long deadline = now_ns() + timeout_ms * 1000000LL;
  while (first_ns_ < 0 && now_ns() < deadline) {
    // The added millisecond rounds up: with 0.4 ms left poll gets 1, not 0, and does not spin.
    if (!pump(static_cast<int>((deadline - now_ns()) / 1000000 + 1)) && eof_) break;
  }
  return first_ns_ < 0 ? -1 : first_ns_ - *exec_ns_;
}

long long Run::line_end_ns(int timeout_ms) {
  long long deadline = now_ns() + timeout_ms * 1000000LL;
  while (!eof_ && now_ns() < deadline) {
    pump(static_cast<int>((deadline - now_ns()) / 1000000 + 1));
  }
  return eof_ ? now_ns() - *exec_ns_ : -1;
}

void Run::send(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool Run::expect(const std::string& text, int timeout_ms) {
  return expect_any({text}, timeout_ms) == 0;
}

// The text found earliest in the output wins, whatever its place in the list: for {"B", "A"} and
// output "A B" the result is 1, and B is left for the next call. Output already held is searched
// before any wait.
int Run::expect_any(const std::vector<std::string>& texts, int timeout_ms) {
  long long deadline = now_ns() + timeout_ms * 1000000LL;
  std::size_t searched = mark_;
  for (;;) {
    int best = -1;
    std::size_t best_at = std::string::npos;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Only the new bytes and a text's length before them need a look.
      std::size_t from = searched > mark_ + texts[i].size() ? searched - texts[i].size() : mark_;
      std::size_t at = shown_.find(texts[i], from);
      if (at != std::string::npos && at < best_at) {
        best = static_cast<int>(i);
        best_at = at;
      }
    }
    if (best >= 0) {
      mark_ = best_at + texts[best].size();
      return best;
    }
    searched = shown_.size();
    long long left = (deadline - now_ns()) / 1000000;
    if (left <= 0 || !pump(static_cast<int>(left))) {
      if (eof_ || now_ns() >= deadline) return -1;
    }
  }
}

// Works only while the process lives; once it has been reaped its /proc entry is gone and the
// result is -1.
long peak_rss_kib_of(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(f);
  return kib;
}

// An empty label matches at once, so the value starts at mark_, as after an expect_any that
// consumed the label. The line end itself is left unread.
bool Run::read_field(const std::string& label, std::string* value, int timeout_ms) {
  if (!expect(label, timeout_ms)) return false;
  long long deadline = now_ns() + timeout_ms * 1000000LL;
  for (;;) {
    std::size_t end = shown_.find_first_of("\r\n", mark_);
    if (end != std::string::npos) {
      *value = shown_.substr(mark_, end - mark_);
      mark_ = end;
      return true;
    }
    long long left = (deadline - now_ns()) / 1000000;
    if (left <= 0 || (!pump(static_cast<int>(left)) && eof_)) return false;
  }
}

// Text after mark_ is kept for the next search, and received_ keeps counting, so differences
// across this call stay right.
void Run::forget_output() {
  out_.clear();
  shown_.erase(0, mark_);
  mark_ = 0;
}

void Run::drain(int ms) {
  long long deadline = now_ns() + ms * 1000000LL;
  while (now_ns() < deadline) {
    if (!pump(static_cast<int>((deadline - now_ns()) / 1000000 + 1)) && eof_) return;
  }
}

void Run::hang_up() {
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

// Returns the exit code, 128 plus the signal number (SIGKILL, 9, gives 137), or -1 if the time ran
// out and the child was killed.
int Run::finish(struct rusage* usage, int timeout_ms) {
  long long deadline = now_ns() + timeout_ms * 1000000LL;
  int status = 0;
  for (;;) {
    pid_t r = wait4(pid_, &status, WNOHANG, usage);
    if (r == pid_) break;
    if (now_ns() >= deadline) {
      kill(pid_, SIGKILL);
      wait4(pid_, &status, 0, usage);
      pid_ = -1;
      return -1;
    }
    // Output is still read here, because a child blocked on a full socket would never exit. After
    // the end pump returns at once, hence the sleep.
    if (!pump(5) && eof_) usleep(1000);
  }
  pid_ = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}
