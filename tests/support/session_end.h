// How a session under test ended, for tests that expect it to end.

#ifndef VORNIX_TESTS_SUPPORT_SESSION_END_H_
#define VORNIX_TESTS_SUPPORT_SESSION_END_H_

#include <gtest/gtest.h>

#include "tests/support/fake_line.h"

namespace support {

// Runs `body` on a session started by support::start and returns what
// od_exit was called with; a test failure, and {-1, false}, when `body`
// returns without the session ending.
template <typename F>
Exited session_end(F body) {
  try {
    body();
  } catch (const Exited& e) {
    return e;
  }
  ADD_FAILURE() << "the session did not end";
  return Exited{-1, false};
}

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_SESSION_END_H_
