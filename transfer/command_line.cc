/*
 * Turns the arguments and the environment into one TransferRequest, checking them in order and
 * stopping at the first that is refused, with a one-line problem. Past the arguments, VNX_LINE
 * alone can make it fail: an unusable limit or status descriptor leaves the value the request came
 * with. Fields are filled as the checks pass, so after a false return the request may be half
 * filled.
 */
#include "transfer/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/program_path.h"
#include "base/text.h"

namespace dsz {

const char kUsage[] = "usage: dsz port N sX|rX FILE, X one of x, y, z";

namespace {

// A week at most: far beyond any transfer, and no sum made with it later
// can overflow.
constexpr long kMaxSeconds = 7L * 24 * 60 * 60;

// The engine unless VNX_DSZ_ENGINE says "lrzsz".
constexpr Engine kDefaultEngine = Engine::kOwn;

// At most 9 digits pass, so a value is 999999999 at the highest and the conversions below cannot
// overflow a 32-bit int. An empty string, a sign or a space is refused, so "-1" is no number here.
bool all_digits(const char* s) {
  if (*s == '\0' || std::strlen(s) > 9) return false;
  for (; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

// A whole number of seconds from the environment, or `fallback`.
int seconds_from_env(const Environment& env, const char* name, int fallback) {
  const char* v = env(name);
  if (v == nullptr || !all_digits(v)) return fallback;
  errno = 0;
  const long n = std::strtol(v, nullptr, 10);
  // A limit of 700000 is cut to 604800, while 0 gives the fallback.
  if (errno == ERANGE || n > kMaxSeconds) return static_cast<int>(kMaxSeconds);
  return n > 0 ? static_cast<int>(n) : fallback;
}

// The transfer named by sX / rX; false when `command` is not one.
bool read_command(const std::string& command, TransferRequest* request, std::string* problem) {
  const std::string upper = ascii_upper(command);
  // The size is tested first, so both letters are there to be read. "sz" becomes "SZ": send, by
  // ZModem.
  if (upper.size() != 2 || (upper[0] != 'S' && upper[0] != 'R')) {
    *problem = "unknown command \"" + command + "\"";
    return false;
  }
  request->direction = upper[0] == 'S' ? Direction::kSend : Direction::kReceive;
  switch (upper[1]) {
    case 'X': request->protocol = Protocol::kXModem; return true;
    case 'Y': request->protocol = Protocol::kYModem; return true;
    case 'Z': request->protocol = Protocol::kZModem; return true;
    default:
      *problem = "unknown protocol in \"" + command + "\"";
      return false;
  }
}

// What the environment says of the caller's line, the limits and PATH.
bool read_environment(const Environment& env, TransferRequest* request, std::string* problem) {
  const char* line = env("VNX_LINE");
  // Unset and empty become the same string here, and a std::string is never built from a null
  // pointer.
  const std::string line_kind = line == nullptr ? "" : line;
  if (line_kind == "telnet") {
    request->line.telnet = true;
  } else if (!line_kind.empty() && line_kind != "raw" && line_kind != "local") {
    *problem = "VNX_LINE must be telnet, raw or local";
    return false;
  }
  const char* hosted = env("VNX_LINE_HOSTED");
  request->line.hosted = hosted != nullptr && std::strcmp(hosted, "1") == 0;
  const char* double_ff = env("VNX_LINE_DOUBLE_FF");
  request->line.double_ff = double_ff != nullptr && std::strcmp(double_ff, "1") == 0;
  RelayLimits* limits = &request->limits;
  // The limits already in the request serve as the fallbacks, so its defaults survive an unset
  // variable.
  limits->idle_seconds = seconds_from_env(env, "VNX_DSZ_IDLE", limits->idle_seconds);
  limits->total_seconds = seconds_from_env(env, "VNX_DSZ_LIMIT", limits->total_seconds);
  const char* engine = env("VNX_DSZ_ENGINE");
  const std::string engine_name = engine == nullptr ? "" : engine;
  request->engine = engine_name == "lrzsz" ? Engine::kLrzsz : kDefaultEngine;
  const char* status = env("VNX_STATUS_FD");
  // Since only digits pass, a negative descriptor cannot come from the environment.
  if (status != nullptr && all_digits(status)) request->status_fd = std::atoi(status);
  const char* path = env("PATH");
  request->path = (path != nullptr && *path != '\0') ? path : kDefaultSearchPath;
  return true;
}

}  // namespace

bool read_command_line(const char* const* args, int count, const Environment& env,
                       TransferRequest* request, std::string* problem) {
  // This must come before any use of args[0] to args[3].
  if (count != 4) {
    *problem = "expected 4 arguments, got " + std::to_string(count);
    return false;
  }
  if (!same_ignoring_case(args[0], "port")) {
    *problem = "the first argument must be \"port\"";
    return false;
  }
  // The port is checked but not stored.
  if (!all_digits(args[1])) {
    *problem = "the port must be a number";
    return false;
  }
  if (!read_command(args[2], request, problem)) return false;
  request->file = args[3];
  if (request->file.empty()) {
    *problem = "the file name is empty";
    return false;
  }
  return read_environment(env, request, problem);
}

}  // namespace dsz
