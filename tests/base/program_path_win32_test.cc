// Finding a program on Windows: by its extension, "NAME" standing for
// NAME.exe as the system runs it, in a ';'-separated search list of
// absolute directories.

#include "base/program_path.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

// Every file but one holds just "MZ" or text, and the answer follows the name: "dsz" and "DSZ"
// both reach dsz.exe, but "tool" is not tried as TOOL.COM, and "plain" is no program though the
// file is there.
TEST(ProgramPathOnWindows, ProgramsAreKnownByTheirExtension) {
  support::TempDir dir;
  support::write_file(dir.file("dsz.exe"), "MZ");
  support::write_file(dir.file("TOOL.COM"), "MZ");
  support::write_file(dir.file("notes.txt"), "text");
  support::write_file(dir.file("plain"), "no extension");
  const struct {
    const char* name;
    bool program;
  } cases[] = {
      {"dsz.exe", true}, {"dsz", true},       {"DSZ", true},        {"TOOL.COM", true},
      {"tool", false},   {"notes.txt", false}, {"plain", false},    {"gone.exe", false},
      {"gone", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_program(dir.file(c.name)), c.program) << c.name;
}

TEST(ProgramPathOnWindows, TheSearchListIsSeparatedBySemicolonsAndOnlyAbsoluteEntriesCount) {
  support::TempDir first, second;
  support::write_file(second.file("dsz.exe"), "MZ");
  // The first directory is empty and is passed over. The path found keeps the name as asked,
  // "/dsz" without ".exe".
  EXPECT_EQ(find_on_path("dsz", first.path() + ";" + second.path()), second.path() + "/dsz");
  EXPECT_EQ(find_on_path("dsz", ";.;" + second.path()), second.path() + "/dsz");
  // Puts a matching dsz.exe in the working directory, so an empty entry or "." would find it if
  // either were searched.
  support::InTempDir here;
  support::write_file(here.file("dsz.exe"), "MZ");
  EXPECT_EQ(find_on_path("dsz", ";.;relative"), "") << "the working directory is never searched";
}

}  // namespace
