/*
 * Lets a test play the peer of a Unix stream socket, by connecting to it and packing frames.
 */
#include "tests/support/console_peer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace support {

int raw_connect(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    // close may overwrite errno, so connect's reason is put back after it.
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

std::string frame(char type, const std::string& payload) {
  std::string f(1, type);
  // A 300-byte payload gives 0x2C, then 0x01; two bytes cover lengths up to 65535.
  f.push_back(static_cast<char>(payload.size() & 0xFF));
  f.push_back(static_cast<char>(payload.size() >> 8));
  return f + payload;
}

}  // namespace support
