#include "tests/support/run_apart.h"

namespace support {

// No fork: the piece runs here, and its caller puts back what it changed.
bool run_apart(const std::function<std::string()>& piece, std::string* report) {
  *report = piece();
  return true;
}

}  // namespace support
