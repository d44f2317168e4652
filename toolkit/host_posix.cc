// The BBS's wishes, read from the environment; Synchronet's hang-up file.

#include "toolkit/host.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace odk {

bool host_is_synchronet() {
  const char* node_dir = std::getenv("SBBSNODE");
  return node_dir != nullptr && node_dir[0] != '\0';
}

Door32Time host_door32_time() {
  return std::getenv("WWIV_INSTANCE") != nullptr ? Door32Time::kSeconds : Door32Time::kMinutes;
}

Status ask_host_to_hang_up() {
  if (!host_is_synchronet()) return Status();
  std::string path = std::getenv("SBBSNODE");
  if (path.back() != '/') path += '/';
  path += "hangup.now";
  // Only its being there counts: an empty file, never truncated or
  // followed through a link.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Status::from_errno("create", path, errno);
  close(fd);
  return Status();
}

}  // namespace odk
