/*
 * Makes links and FIFOs through the POSIX calls, with errno's text in the returned reason, and
 * tells tests that names differ by case and that a link refused here is a failure.
 */
#include "tests/support/file_kinds.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace support {

std::string make_symlink(const std::string& target, const std::string& link) {
  if (symlink(target.c_str(), link.c_str()) == 0) return "";
  return "symlink " + link + ": " + std::strerror(errno);
}

bool links_may_be_refused() { return false; }

bool has_fifos() { return true; }

std::string make_fifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0644) == 0) return "";
  return "mkfifo " + path + ": " + std::strerror(errno);
}

bool names_differ_by_case() { return true; }

}  // namespace support
