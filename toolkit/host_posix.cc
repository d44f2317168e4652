// The BBS's wishes, read from the environment; Synchronet's hang-up file;
// the caller's own socket under Mystic.

#include "toolkit/host.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "toolkit/line.h"

namespace odk {
namespace {

// Descriptors looked at for the caller's socket: a host's inherited ones
// are among the first few.
constexpr int kMaxDescriptorLooked = 4096;

int g_hang_up_socket = -1;

bool int_option(int fd, int name, int* value) {
  socklen_t len = sizeof *value;
  return getsockopt(fd, SOL_SOCKET, name, value, &len) == 0;
}

// A TCP stream socket, connected and not listening.
bool connected_tcp_socket(int fd) {
  int type = 0, listening = 0;
  if (!int_option(fd, SO_TYPE, &type) || type != SOCK_STREAM) return false;
  if (!int_option(fd, SO_ACCEPTCONN, &listening) || listening != 0) return false;
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return false;
  if (a.ss_family != AF_INET && a.ss_family != AF_INET6) return false;
  len = sizeof a;
  return getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
}

int highest_descriptor() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY ||
      r.rlim_cur > static_cast<rlim_t>(kMaxDescriptorLooked)) {
    return kMaxDescriptorLooked - 1;
  }
  return static_cast<int>(r.rlim_cur) - 1;
}

}  // namespace

bool host_is_synchronet() {
  const char* node_dir = std::getenv("SBBSNODE");
  return node_dir != nullptr && node_dir[0] != '\0';
}

Door32Time host_door32_time() {
  return std::getenv("WWIV_INSTANCE") != nullptr ? Door32Time::kSeconds : Door32Time::kMinutes;
}

int find_callers_socket(int line_in, int line_out, std::string* why) {
  int found = -1, count = 0;
  const int last = highest_descriptor();
  for (int fd = 3; fd <= last; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) continue;  // not open
    if (fd == line_in || fd == line_out || fd_same_file(fd, line_in) || fd_same_file(fd, line_out)) {
      continue;
    }
    if (!connected_tcp_socket(fd)) continue;
    if (++count == 1) found = fd;
  }
  if (count == 1) return found;
  *why = count == 0 ? "no connected TCP socket is inherited"
                    : std::to_string(count) + " connected TCP sockets are inherited";
  return -1;
}

void hang_up_through_socket(int fd) { g_hang_up_socket = fd; }

Status ask_host_to_hang_up() {
  if (g_hang_up_socket >= 0) {
    // A caller who has hung up already leaves nothing to shut down.
    if (shutdown(g_hang_up_socket, SHUT_RDWR) != 0 && errno != ENOTCONN) {
      return Status::from_errno("shut down socket", std::to_string(g_hang_up_socket), errno);
    }
  }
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
