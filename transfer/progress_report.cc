#include "transfer/progress_report.h"

#include <cstdio>

#include "base/clock.h"
#include "transfer/status_pipe.h"

namespace dsz {
namespace {

constexpr long long kEveryMs = 1000;
constexpr std::size_t kMaxName = 60;

std::string amount(std::uint64_t bytes) {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double v = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  while (v >= 1024.0 && unit < 3) {
    v /= 1024.0;
    ++unit;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f %s", v, kUnits[unit]);
  return buf;
}

std::string clock_time(std::uint64_t seconds) {
  char buf[32];
  if (seconds >= 3600) {
    std::snprintf(buf, sizeof buf, "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  } else {
    std::snprintf(buf, sizeof buf, "%u:%02u", static_cast<unsigned>(seconds / 60),
                  static_cast<unsigned>(seconds % 60));
  }
  return buf;
}

}  // namespace

std::string progress_line(const std::string& name, std::uint64_t done, std::uint64_t total,
                          std::uint64_t moved, long long elapsed_ms) {
  std::string line;
  for (char c : name.substr(0, kMaxName)) {
    const unsigned char u = static_cast<unsigned char>(c);
    line.push_back(u < 0x20 || u == 0x7F ? '?' : c);
  }
  line += " " + amount(done);
  if (total > 0) line += " of " + amount(total);
  const std::uint64_t rate =
      elapsed_ms > 0 ? moved * 1000 / static_cast<std::uint64_t>(elapsed_ms) : 0;
  line += ", " + amount(rate) + "/s";
  if (total > done && rate > 0) line += ", " + clock_time((total - done + rate - 1) / rate) + " left";
  return line + "\n";
}

ProgressReport::ProgressReport(const std::string& name, int status_fd)
    : name_(name), fd_(status_fd), started_ms_(monotonic_ms()), told_ms_(started_ms_) {}

void ProgressReport::moved(std::uint64_t done, std::uint64_t total) {
  if (fd_ < 0) return;
  if (first_) {
    first_ = false;
    first_done_ = done;
  }
  const long long now = monotonic_ms();
  if (now - told_ms_ < kEveryMs) return;
  told_ms_ = now;
  const std::uint64_t moved_now = done > first_done_ ? done - first_done_ : 0;
  send_status_line(fd_, progress_line(name_, done, total, moved_now, now - started_ms_));
}

}  // namespace dsz
