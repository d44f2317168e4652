// The console socket's place on this platform: a directory of the user's
// own, closed to everyone else.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/console_protocol.h"

namespace odk {
namespace console {

// Chooses the directory for the console sockets and checks that it is private. An empty
// VNX_CONSOLE_DIR counts as unset; user 1000 then gets /tmp/vornix-1000.
std::string socket_dir() {
  const char* dir = std::getenv("VNX_CONSOLE_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return "/tmp/vornix-" + std::to_string(geteuid());
}

bool secure_dir(const std::string& dir, bool create, std::string* error) {
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT || !create) {
      *error = dir + ": " + std::strerror(errno);
      return false;
    }
    // EEXIST is accepted because another process may have made the directory since the first
    // lstat(); the second one fetches what is there now for the checks below.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = "cannot create " + dir + ": " + std::strerror(errno);
      return false;
    }
    if (lstat(dir.c_str(), &st) != 0) {
      *error = dir + ": " + std::strerror(errno);
      return false;
    }
  }
  // lstat() does not follow links, so a link to a directory fails here.
  if (!S_ISDIR(st.st_mode)) {
    *error = dir + " is not a directory";
    return false;
  }
  if (st.st_uid != geteuid()) {
    *error = dir + " belongs to another user";
    return false;
  }
  // Mode 0750 leaves 050 under the mask and is tightened to 0700.
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) {
    *error = dir + " is open to other users and cannot be closed: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace console
}  // namespace odk
