// Runs a piece of a test apart from the test itself, so that what it does
// to the process's globals (the door's tables, the toolkit's session) does
// not reach the test or the tests after it.
//
// On POSIX systems the piece runs in a forked child and its text comes
// back through a pipe: a crash there fails the calling test and nothing
// else.  Windows has no fork: there the piece runs in the test's own
// process, and the caller puts back what it changed (the door's tests do,
// tests/door/in_process_session.h); a crash there ends the test binary.

#ifndef VORNIX_TESTS_SUPPORT_RUN_APART_H_
#define VORNIX_TESTS_SUPPORT_RUN_APART_H_

#include <functional>
#include <string>

namespace support {

// Runs `piece` and returns true with its text in *report; false when the
// piece did not come back (its child crashed or could not be started).
bool run_apart(const std::function<std::string()>& piece, std::string* report);

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_RUN_APART_H_
