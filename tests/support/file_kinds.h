// What a test lays in a directory beyond plain files and directories
// (symbolic links, FIFOs), and how the system tells names apart: where
// the system has no such thing, a test that needs it skips that case and
// says why.

#ifndef VORNIX_TESTS_SUPPORT_FILE_KINDS_H_
#define VORNIX_TESTS_SUPPORT_FILE_KINDS_H_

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

// Whether the system has FIFOs (named pipes in a directory): Windows has
// none, its named pipes live apart from the file system.  make_fifo makes
// one at `path`: "" when made, else why not.
bool has_fifos();
std::string make_fifo(const std::string& path);

// Whether "readme.txt" and "ReadMe.TXT" are two names that can stand side
// by side in one directory (POSIX), or one (Windows, which matches names
// without regard to case).
bool names_differ_by_case();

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

#endif  // VORNIX_TESTS_SUPPORT_FILE_KINDS_H_
