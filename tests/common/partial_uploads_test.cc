// The store of uploads that broke off: one partial per file, taken once,
// and the sweep both programs keep it tidy with, by age and by the
// requests that still name a partial's file, never through a link.

#include "common/partial_uploads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/records.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using support::InTempDir;

std::string in_store(const std::string& name) { return std::string(kPartialUploadDir) + "/" + name; }

// Sets the last change of `path` itself (a link is not followed) to
// `seconds` ago.
void age(const std::string& path, long long seconds) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time(nullptr) - static_cast<time_t>(seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(PartialUploads, KeepsOnePartialPerFileUntilTakenAndDropsWeekOldOnes) {
  InTempDir dir;
  support::write_file("try1", "first try");
  ASSERT_TRUE(keep_partial_upload("try1", "GOT.BIN"));
  struct stat st;
  ASSERT_EQ(stat(kPartialUploadDir, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  support::write_file("try2", "second try");
  ASSERT_TRUE(keep_partial_upload("try2", "GOT.BIN")) << "a newer try replaces the older";
  EXPECT_FALSE(take_partial_upload("OTHER.BIN", "taken")) << "each file has its own";
  ASSERT_TRUE(take_partial_upload("GOT.BIN", "taken"));
  EXPECT_EQ(support::read_file("taken"), "second try");
  EXPECT_FALSE(take_partial_upload("GOT.BIN", "again")) << "taken once";
  EXPECT_FALSE(keep_partial_upload("taken", "../OUT.BIN"));
  EXPECT_FALSE(take_partial_upload("../x", "y"));

  // Week-old partials go, and are never taken; younger ones stay.
  support::write_file("old", "old");
  support::write_file("young", "young");
  ASSERT_TRUE(keep_partial_upload("old", "OLD.BIN"));
  ASSERT_TRUE(keep_partial_upload("young", "YOUNG.BIN"));
  const std::string old_path = std::string(kPartialUploadDir) + "/OLD.BIN";
  utimbuf eight_days_ago{time(nullptr) - 8 * 86400, time(nullptr) - 8 * 86400};
  ASSERT_EQ(utime(old_path.c_str(), &eight_days_ago), 0);
  EXPECT_FALSE(take_partial_upload("OLD.BIN", "x"));
  sweep_partial_uploads();
  EXPECT_FALSE(support::file_exists(old_path));
  EXPECT_TRUE(support::file_exists(std::string(kPartialUploadDir) + "/YOUNG.BIN"));
  drop_partial_upload("YOUNG.BIN");
  EXPECT_FALSE(support::file_exists(std::string(kPartialUploadDir) + "/YOUNG.BIN"));
}

// The door's sweep: a week-old partial goes whatever names it; one no
// request names goes once it has been left an hour; the rest stay.  Its
// names are compared as the caller of the sweep chooses (the door ignores
// letter case).
TEST(PartialUploads, SweepGoesByAgeAndByTheRequestsThatNameAFile) {
  struct Case {
    const char* file;
    long long age;
    bool named;
    bool stays_with_names;     // after the door's sweep
    bool stays_by_age_alone;   // after dsz's sweep, which knows no request
  };
  constexpr long long kHour = 60 * 60, kDay = 24 * kHour;
  const Case cases[] = {
      {"FRESH.ZIP", 0, true, true, true},
      {"SIXDAYS.ZIP", 6 * kDay, true, true, true},
      {"EIGHTDAYS.ZIP", 8 * kDay, true, false, false},
      {"JUSTNOW.ZIP", 10 * 60, false, true, true},
      {"TWOHOURS.ZIP", 2 * kHour, false, false, true},
      {"OLDORPHAN.ZIP", 8 * kDay, false, false, false},
  };
  for (bool with_names : {false, true}) {
    SCOPED_TRACE(with_names ? "the door's sweep" : "dsz's sweep");
    InTempDir dir;
    std::set<std::string> named;
    for (const Case& c : cases) {
      support::write_file("try", c.file);
      ASSERT_TRUE(keep_partial_upload("try", c.file));
      age(in_store(c.file), c.age);
      if (c.named) named.insert(c.file);
    }
    if (with_names) {
      sweep_partial_uploads([&](const std::string& file) { return named.count(file) > 0; });
    } else {
      sweep_partial_uploads();
    }
    for (const Case& c : cases) {
      EXPECT_EQ(support::file_exists(in_store(c.file)),
                with_names ? c.stays_with_names : c.stays_by_age_alone)
          << c.file;
    }
  }
}

// A link in the store goes as a name, the file it points at stays; a
// directory in it is left alone; a store that is itself a link is not
// used at all, and nothing outside the store is ever removed.
TEST(PartialUploads, SweepNeverFollowsALinkOrLeavesTheStore) {
  InTempDir dir;
  const auto nobody = [](const std::string&) { return false; };
  support::write_file("OUTSIDE.ZIP", "the sysop's");
  age("OUTSIDE.ZIP", 30 * 24 * 60 * 60);
  ASSERT_EQ(mkdir(kPartialUploadDir, 0700), 0);
  ASSERT_EQ(symlink("../OUTSIDE.ZIP", in_store("LINK.ZIP").c_str()), 0);
  age(in_store("LINK.ZIP"), 30 * 24 * 60 * 60);
  ASSERT_EQ(mkdir(in_store("SUB").c_str(), 0700), 0);
  support::write_file(in_store("SUB/INNER.ZIP"), "inner");
  age(in_store("SUB/INNER.ZIP"), 30 * 24 * 60 * 60);
  age(in_store("SUB"), 30 * 24 * 60 * 60);
  sweep_partial_uploads(nobody);
  EXPECT_FALSE(support::file_exists(in_store("LINK.ZIP")));
  EXPECT_EQ(support::read_file("OUTSIDE.ZIP"), "the sysop's");
  EXPECT_EQ(support::read_file(in_store("SUB/INNER.ZIP")), "inner");
  drop_partial_upload("SUB");
  EXPECT_EQ(support::read_file(in_store("SUB/INNER.ZIP")), "inner");

  // The store replaced by a link to a directory of old files.
  ASSERT_EQ(mkdir("elsewhere", 0700), 0);
  support::write_file("elsewhere/OLD.ZIP", "elsewhere");
  age("elsewhere/OLD.ZIP", 30 * 24 * 60 * 60);
  ASSERT_EQ(rename(kPartialUploadDir, "moved"), 0);
  ASSERT_EQ(symlink("elsewhere", kPartialUploadDir), 0);
  sweep_partial_uploads(nobody);
  sweep_partial_uploads();
  drop_partial_upload("OLD.ZIP");
  EXPECT_FALSE(take_partial_upload("OLD.ZIP", "taken"));
  EXPECT_EQ(support::read_file("elsewhere/OLD.ZIP"), "elsewhere");
  support::write_file("try", "try");
  EXPECT_FALSE(keep_partial_upload("try", "NEW.ZIP"));
  EXPECT_FALSE(support::file_exists("elsewhere/NEW.ZIP"));
}

}  // namespace
