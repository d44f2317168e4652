// The test support's POSIX pieces: a temporary tree that permission bits
// lock goes all the same, and the program runner's terminal.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

// The tree holds a file, a link to a directory outside it, and permissions that stop a plain
// removal. The file behind the link must survive, which shows that the link itself was removed and
// not what it points to.
TEST(TempDir, GoesAwayWithWhatALockedTreeHolds) {
  support::TempDir elsewhere;
  ASSERT_TRUE(support::write_file(elsewhere.file("keep"), "x"));
  std::string path;
  {
    support::TempDir dir;
    path = dir.path();
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    ASSERT_TRUE(support::write_file(dir.file("sub/f"), "x"));
    ASSERT_EQ(symlink(elsewhere.path().c_str(), dir.file("sub/link").c_str()), 0);
    // Mode 0 keeps the subdirectory from being listed or entered, and 0500 on the top keeps its
    // entries from being removed. The subdirectory comes first, while its parent is still
    // unlocked.
    chmod(dir.file("sub").c_str(), 0);
    chmod(dir.path().c_str(), 0500);
  }
  EXPECT_FALSE(support::file_exists(path));
  EXPECT_TRUE(support::file_exists(elsewhere.file("keep"))) << "a link is not followed";
}

TEST(Caller, TerminalAnswersOnlyWhatTheProgramAsks) {
  using support::Terminal;
  struct Case {
    const char* what;
    Terminal terminal;
    std::string sent;  // by the program, as a printf format
    std::string reply;
  } cases[] = {
      {"CP437 terminal", Terminal::kCp437, "\\r\\303\\251\\033[6n", "\x1b[1;3R"},
      {"UTF-8 terminal", Terminal::kUtf8, "\\r\\303\\251\\033[6n", "\x1b[1;2R"},
      {"terminal that never answers", Terminal::kSilent, "\\r\\303\\251\\033[6n", ""},
      {"nothing asked", Terminal::kCp437, "\\r\\303\\251", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::TempDir dir;
    support::Options o;
    o.link = support::Link::kStdio;
    o.terminal = c.terminal;
    // The shell takes c.sent as $0, and printf turns its octal escapes into bytes. Each expected
    // answer is six bytes long, so head ends as soon as it has one.
    support::Caller program("/bin/sh",
                            {"-c", "printf \"$0\"; timeout 0.5 head -c 6 >reply", c.sent},
                            dir.path(), o);
    // timeout exits with 124 when it had to stop head, which is the case when no answer came.
    EXPECT_EQ(program.wait_exit(), c.reply.empty() ? 124 : 0);
    EXPECT_EQ(support::read_file(dir.file("reply")), c.reply);
  }
}

}  // namespace
