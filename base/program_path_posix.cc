/*
 * Splits the list at its colons and probes each absolute directory in turn, stopping at the first
 * hit.
 */
#include "base/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

bool is_program(const std::string& path) {
  struct stat st;
  // A directory can pass X_OK too, hence the S_ISREG test.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string find_on_path(const std::string& program, const std::string& search_path) {
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type colon = search_path.find(':', start);
    std::string dir = search_path.substr(
        start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() && dir[0] == '/' && is_program(dir + "/" + program)) {
      return dir + "/" + program;
    }
    // Tested after the probe, so the last entry, with no colon behind it, is searched too.
    if (colon == std::string::npos) return "";
    start = colon + 1;
  }
}
