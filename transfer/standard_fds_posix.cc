/*
 * Fills closed descriptors from 0 up, so open(), which takes the lowest free number, normally
 * returns fd itself.
 */
#include "transfer/standard_fds.h"

#include <fcntl.h>
#include <unistd.h>

namespace dsz {

void ensure_standard_fds() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) {
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0 && null != fd) {
        dup2(null, fd);
        close(null);
      }
    }
  }
}

}  // namespace dsz
