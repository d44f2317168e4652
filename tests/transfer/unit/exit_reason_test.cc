// dsz's reason for the door: one printable line, written only into a
// reason file that is there already and is not a link.

#include "transfer/exit_reason.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(ExitReason, IsOnePrintableLine) {
  EXPECT_EQ(dsz::printable_line("rz failed"), "rz failed\n");
  EXPECT_EQ(dsz::printable_line("a\nb\rc\x1b[2J\x7f" "d"), "a?b?c?[2J?d\n");
}

TEST(ExitReason, GoesOnlyIntoAReasonFileThatIsThereAndNotALink) {
  support::TempDir dir;
  const std::string there = dir.file("reason");
  const std::string absent = dir.file("absent");
  const std::string outside = dir.file("outside");
  const std::string link = dir.file("link");
  support::write_file(there, "an older and longer reason\n");
  support::write_file(outside, "not dsz's\n");
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
  for (const std::string& file : {there, absent, link}) dsz::tell_reason("cut\noff", file.c_str());
  EXPECT_EQ(support::read_file(there), "cut?off\n");
  EXPECT_FALSE(support::file_exists(absent));
  EXPECT_EQ(support::read_file(outside), "not dsz's\n");
}

}  // namespace
