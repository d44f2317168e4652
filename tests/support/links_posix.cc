/*
 * Makes symbolic links with the POSIX call, turning errno into text, and has tests treat a refusal
 * as a failure.
 */
#include "tests/support/links.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace support {

std::string make_symlink(const std::string& target, const std::string& link) {
  if (symlink(target.c_str(), link.c_str()) == 0) return "";
  return "symlink " + link + ": " + std::strerror(errno);
}

bool links_may_be_refused() { return false; }

}  // namespace support
