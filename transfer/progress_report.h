// How far a transfer has come, told to the program
// that started dsz: one short line at most once a second on the status
// pipe the door hands over (its descriptor number in VNX_STATUS_FD), such
// as "NAME 1.2 MiB of 4.0 MiB, 230 KiB/s, 0:12 left".  Without a pipe
// nothing is told.

#ifndef VORNIX_TRANSFER_PROGRESS_REPORT_H_
#define VORNIX_TRANSFER_PROGRESS_REPORT_H_

#include <cstdint>
#include <string>

#include "transfer/engine.h"

namespace dsz {

// The line for `done` of `total` bytes (0: unknown) of `name`, `moved`
// of them in `elapsed_ms` (the rate counts only what this try moved),
// with its newline.  Control bytes in the name are shown as '?'.
std::string progress_line(const std::string& name, std::uint64_t done, std::uint64_t total,
                          std::uint64_t moved, long long elapsed_ms);

class ProgressReport : public Progress {
 public:
  // Tells of `name` on descriptor `status_fd` (-1: nowhere).
  ProgressReport(const std::string& name, int status_fd);

  void moved(std::uint64_t done, std::uint64_t total) override;

 private:
  std::string name_;
  int fd_;
  long long started_ms_;
  long long told_ms_;
  bool first_ = true;
  std::uint64_t first_done_ = 0;  // where this try began (a resume starts partway)
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_PROGRESS_REPORT_H_
