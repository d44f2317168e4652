// A local TCP port as a BBS opens it for one session (ENiGMA's socket
// mode): the door connects to it, and the test plays the BBS's end.

#ifndef VORNIX_TESTS_SUPPORT_LOCAL_PORT_H_
#define VORNIX_TESTS_SUPPORT_LOCAL_PORT_H_

#include <string>

namespace support {

class LocalPort {
 public:
  // Listens on a free port of the loopback address.
  LocalPort();
  ~LocalPort();
  LocalPort(const LocalPort&) = delete;
  LocalPort& operator=(const LocalPort&) = delete;

  int port() const { return port_; }

  // The door's connection, or -1 when none came within `timeout_ms`.
  int accept_door(int timeout_ms = 10000);

 private:
  int fd_;
  int port_;
};

// Reads from `fd` until `until` has come (or the line closes, or `ms`
// pass); returns what came.
std::string read_for(int fd, const std::string& until, int ms = 10000);

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_LOCAL_PORT_H_
