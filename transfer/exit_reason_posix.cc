/*
 * Reports a failure on standard error first, then in the reason file.
 */
#include "transfer/exit_reason.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/write_all.h"

namespace dsz {

void tell_reason(const std::string& text, const char* reason_file) {
  const std::string line = printable_line(text);
  write_all(STDERR_FILENO, "dsz: " + line);
  if (reason_file == nullptr || *reason_file == '\0') return;
  // Without O_CREAT a missing file stays missing; O_NOFOLLOW fails on a link.
  const int fd = open(reason_file, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  write_all(fd, line);
  close(fd);
}

}  // namespace dsz
