// dsz: Vornix's file-transfer program.
//
//   dsz port N sX FILE   sends FILE to the caller
//   dsz port N rX FILE   receives a file from the caller into FILE
//
// X is x, y or z (XModem, YModem, ZModem) in either case.  The caller's
// connection is standard input and output; N is accepted for the door's
// command line and otherwise unused.  VNX_LINE (telnet, raw or local) says
// whether the connection needs the telnet coding; VNX_LINE_HOSTED=1 that a
// BBS relays it and may change bytes on it.  VNX_DSZ_IDLE and
// VNX_DSZ_LIMIT set the idle and overall limits in seconds (default 60 and
// 14400).  Exit status 0 exactly when the whole file went across, 1 when
// it did not, 2 for a bad command line; a one-line reason on standard
// error otherwise, and also into the file VNX_DSZ_REASON names, when that
// file exists.

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "transfer/stop_signals.h"
#include "transfer/transfer.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void say(const std::string& text) {
  std::string line = "dsz: ";
  for (char c : text) line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
  line.push_back('\n');
  ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
  // The door's log takes the reason from the file it names; only a file
  // that is there already is written.
  const char* reason_file = std::getenv("VNX_DSZ_REASON");
  if (reason_file == nullptr || *reason_file == '\0') return;
  const int fd = open(reason_file, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  ignored = write(fd, line.data() + 5, line.size() - 5);
  close(fd);
}

int usage(const std::string& problem) {
  say(problem + " (usage: dsz port N sX|rX FILE, X one of x, y, z)");
  return kExitUsage;
}

bool all_digits(const char* s) {
  if (*s == '\0' || std::strlen(s) > 9) return false;
  for (; *s != '\0'; ++s) {
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
  }
  return true;
}

bool equals_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  return *a == *b;
}

// A whole number of seconds from the environment, or `fallback`.
int seconds_from_env(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr || !all_digits(v)) return fallback;
  // A week at most: far beyond any transfer, and no sum made with it later
  // can overflow.
  constexpr long kMaxSeconds = 7L * 24 * 60 * 60;
  errno = 0;
  const long n = std::strtol(v, nullptr, 10);
  if (errno == ERANGE || n > kMaxSeconds) return static_cast<int>(kMaxSeconds);
  return n > 0 ? static_cast<int>(n) : fallback;
}

// Descriptors 0, 1 and 2 are always open, so nothing dsz opens can land
// on them (and reach lrzsz as its standard error, say).
void ensure_standard_fds() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) {
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0 && null != fd) {
        dup2(null, fd);
        close(null);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ensure_standard_fds();
  if (argc != 5) return usage("expected 4 arguments, got " + std::to_string(argc - 1));
  if (!equals_ignoring_case(argv[1], "port")) return usage("the first argument must be \"port\"");
  if (!all_digits(argv[2])) return usage("the port must be a number");
  const char* command = argv[3];
  if (std::strlen(command) != 2) return usage("unknown command \"" + std::string(command) + "\"");

  dsz::TransferRequest request;
  switch (std::tolower(static_cast<unsigned char>(command[0]))) {
    case 's': request.direction = dsz::Direction::kSend; break;
    case 'r': request.direction = dsz::Direction::kReceive; break;
    default: return usage("unknown command \"" + std::string(command) + "\"");
  }
  switch (std::tolower(static_cast<unsigned char>(command[1]))) {
    case 'x': request.protocol = dsz::Protocol::kXModem; break;
    case 'y': request.protocol = dsz::Protocol::kYModem; break;
    case 'z': request.protocol = dsz::Protocol::kZModem; break;
    default: return usage("unknown protocol in \"" + std::string(command) + "\"");
  }
  request.file = argv[4];
  if (request.file.empty()) return usage("the file name is empty");

  const char* line = std::getenv("VNX_LINE");
  const std::string line_kind = line == nullptr ? "" : line;
  if (line_kind == "telnet") {
    request.line.telnet = true;
  } else if (!line_kind.empty() && line_kind != "raw" && line_kind != "local") {
    return usage("VNX_LINE must be telnet, raw or local");
  }
  const char* hosted = std::getenv("VNX_LINE_HOSTED");
  request.line.hosted = hosted != nullptr && std::strcmp(hosted, "1") == 0;
  request.limits.idle_seconds = seconds_from_env("VNX_DSZ_IDLE", request.limits.idle_seconds);
  request.limits.total_seconds = seconds_from_env("VNX_DSZ_LIMIT", request.limits.total_seconds);
  const char* path = std::getenv("PATH");
  request.path = (path != nullptr && *path != '\0') ? path : "/usr/local/bin:/usr/bin:/bin";

  if (!dsz::install_stop_signals()) {
    say("cannot set up signal handling");
    return kExitFailed;
  }
  std::string reason;
  if (!dsz::run_transfer(request, &reason)) {
    say(reason);
    return kExitFailed;
  }
  return 0;
}
