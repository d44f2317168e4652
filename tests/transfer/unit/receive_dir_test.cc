// The private directory a receive runs in: only one plain file ever
// leaves it, never over another.

#include "transfer/receive_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "transfer/preflight.h"

namespace {

using support::InTempDir;

// lstat looks at the name itself, so a link to nothing still exists here. With stat, a leftover
// dangling link would pass as absent.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The mode is set by chmod after the write because the umask does not apply to chmod, so the file
// gets exactly the bits asked for.
void put(const std::string& path, const std::string& bytes, mode_t mode = 0600) {
  support::write_file(path, bytes);
  chmod(path.c_str(), mode);
}

TEST(ReceiveDir, TakesExactlyOnePlainFile) {
  struct Case {
    const char* what;
    // Stands in for the receiving program: it puts into the directory whatever the far end might
    // have sent.
    std::function<void(const std::string& dir)> sender;
    std::string error;  // "" when the file is taken
  };
  const Case cases[] = {
      {"one file", [](const std::string& d) { put(d + "/a", "data"); }, ""},
      {"one file, set-uid, down the sender's path",
       [](const std::string& d) {
         mkdir((d + "/x").c_str(), 0700);
         mkdir((d + "/x/y").c_str(), 0500);
         put(d + "/x/y/a", "data", 04755);
       },
       ""},
      {"nothing", [](const std::string&) {}, "no file was received"},
      {"two files",
       [](const std::string& d) {
         put(d + "/a", "data");
         put(d + "/b", "data");
       },
       "2 files were received, one was expected"},
      {"a link", [](const std::string& d) { symlink("/etc/passwd", (d + "/a").c_str()); },
       "the sender sent something that is not a plain file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts in an empty directory of its own, so a GOT.ZIP taken by an earlier case
    // cannot be mistaken for this one's.
    InTempDir here;
    std::string name;
    {
      // The inner scope ends the ReceiveDir before the check that its directory is gone. `name` is
      // copied out first, since `dir` cannot be asked afterwards. Cleanup must happen after a
      // refusal as well as after a success.
      dsz::ReceiveDir dir;
      std::string error;
      ASSERT_TRUE(dir.create(&error)) << error;
      name = dir.name();
      c.sender(dir.name());
      const bool taken = dir.take_file("GOT.ZIP", &error);
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(taken, c.error.empty());
      // A refusal must leave nothing under the final name: with two files sent, neither one is
      // taken.
      EXPECT_EQ(exists("GOT.ZIP"), c.error.empty());
    }
    EXPECT_FALSE(exists(name)) << "the receive directory stays behind";
    if (c.error.empty()) {
      EXPECT_EQ(support::read_file("GOT.ZIP"), "data");
      struct stat st;
      ASSERT_EQ(stat("GOT.ZIP", &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0644u & ~static_cast<unsigned>(umask(umask(0))));
    }
  }
}

TEST(ReceiveDir, NeverReplacesAFileOfTheSameName) {
  InTempDir here;
  put("GOT.ZIP", "the owner's");
  dsz::ReceiveDir dir;
  std::string error;
  ASSERT_TRUE(dir.create(&error));
  // The sender's name, a, plays no part in the clash; the name passed to take_file decides where
  // the file would go.
  put(dir.name() + "/a", "the sender's");
  EXPECT_FALSE(dir.take_file("GOT.ZIP", &error));
  EXPECT_EQ(error, "GOT.ZIP already exists; it was left as it was");
  // The contents are compared as well, because an error reported after the file had been
  // overwritten would pass the checks above.
  EXPECT_EQ(support::read_file("GOT.ZIP"), "the owner's");
}

TEST(Preflight, ANameIsTakenEvenByALinkToNothing) {
  InTempDir here;
  put("A.ZIP", "data");
  // DANGLING points to GONE, which is never created. A test that followed the link would call the
  // name free; GONE itself is free.
  symlink("GONE", "DANGLING");
  EXPECT_TRUE(dsz::name_taken("A.ZIP"));
  EXPECT_TRUE(dsz::name_taken("DANGLING"));
  EXPECT_FALSE(dsz::name_taken("GONE"));
}

}  // namespace
