// Symbolic links for the tests that lay one where the door looks.

#ifndef VORNIX_TESTS_SUPPORT_LINKS_H_
#define VORNIX_TESTS_SUPPORT_LINKS_H_

#include <string>

namespace support {

// Makes a symbolic link at `link` that leads to `target` (a path as the
// system would open it: a link to nowhere is made too).  "" when it was
// made; else why not.
std::string make_symlink(const std::string& target, const std::string& link);

// Whether a test may find that no link can be made here: on Windows,
// where making one needs a right the user may lack, and where wine 8's
// CreateSymbolicLinkW reports success and leaves nothing.  Elsewhere a
// link that cannot be made is a failure.
bool links_may_be_refused();

}  // namespace support

// Makes the link, or skips the test (saying why) where this system makes
// none; a link that could not be made elsewhere fails the test (in a
// test that includes GoogleTest).
#define SUPPORT_MAKE_SYMLINK(target, link)                                 \
  do {                                                                     \
    const std::string why_not_ = support::make_symlink((target), (link));  \
    if (!why_not_.empty() && support::links_may_be_refused()) {            \
      GTEST_SKIP() << why_not_;                                            \
    }                                                                      \
    ASSERT_EQ(why_not_, "");                                               \
  } while (0)

#endif  // VORNIX_TESTS_SUPPORT_LINKS_H_
