// A LinePort on a plain descriptor (a socket pair's end, a pipe), for
// running dsz's engine against programs we did not write (lrzsz, the
// python and JavaScript implementations) in tests and benchmarks.  No
// telnet coding, no watchdog: the end of the descriptor is the end.

#ifndef VORNIX_TESTS_SUPPORT_FD_PORT_H_
#define VORNIX_TESTS_SUPPORT_FD_PORT_H_

#include <cstddef>
#include <string>

#include "transfer/line_port.h"

namespace test_support {

class FdPort : public dsz::LinePort {
 public:
  // Reads `in`, writes `out` (they may be the same); owns neither.
  FdPort(int in, int out) : in_(in), out_(out) {}

  dsz::PortRead read(unsigned char* buf, std::size_t max, int timeout_ms, std::size_t* got) override;
  bool write(const unsigned char* data, std::size_t n) override;
  std::string end_reason() const override { return ended_ ? "the line dropped" : ""; }

 private:
  int in_;
  int out_;
  bool ended_ = false;
};

}  // namespace test_support

#endif  // VORNIX_TESTS_SUPPORT_FD_PORT_H_
