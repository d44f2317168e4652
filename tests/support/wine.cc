/*
 * Looks up wine, the Windows programs and their prefix in the environment, afresh on each call.
 * windows_build_missing joins these lookups into one reason for not running, and wine_env hands on
 * the prefix that wine_prefix picks.
 */
#include "tests/support/wine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace support {
namespace {

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string wine() {
  const std::string path = env_or_empty("PATH");
  std::size_t at = 0;
  // The bound includes path.size() so that an empty last entry is tried too. For "/a:/b", at goes
  // 0, 3, then 6, past the size of 5, which ends the loop.
  while (at <= path.size()) {
    std::size_t end = path.find(':', at);
    if (end == std::string::npos) end = path.size();
    const std::string candidate = path.substr(at, end - at) + "/wine";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

std::string windows_program(const std::string& name) {
  const std::string dir = env_or_empty("VNX_WIN64_BIN");
  return dir.empty() ? "" : dir + "/" + name + ".exe";
}

std::string windows_build_missing(const std::string& name) {
  if (windows_program(name).empty()) {
    return "VNX_WIN64_BIN names no Windows build (set it to the directory of " + name + ".exe)";
  }
  if (!is_file(windows_program(name))) return windows_program(name) + " is not built";
  if (wine().empty()) return "wine is not installed";
  return "";
}

std::string wine_prefix() {
  const std::string p = env_or_empty("WINEPREFIX");
  // An empty WINEPREFIX counts as unset.
  return p.empty() ? env_or_empty("VNX_WIN64_BIN") + "/wine" : p;
}

std::vector<std::string> wine_env() {
  return {"WINEPREFIX=" + wine_prefix(), "WINEDEBUG=-all"};
}

}  // namespace support
