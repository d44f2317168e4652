// vnxcfg started where there is no VNXCFG.DAT: the question that offers
// the defaults.

#include <gtest/gtest.h>

#include "tests/editor/editor_session.h"

namespace {

using editor_test::run_piped;
using editor_test::run_pty;
using support::TempDir;

// Everything printed before the first key is read. Expected transcripts are built by appending the
// echoed keys and any later prompts to it.
const char kQuestion[] = "\n\nVNX. Configuration file does not exist!!!\nCreate Default (Y/n):";
const char kDeclined[] = "\nYou must create default before running door";

// A key that accepts the defaults. One transcript serves both runs, because plain_pty_text strips
// the colours and carriage returns a terminal adds.
struct CreateCase {
  const char* name;
  const char* key;
  const char* transcript;  // all of standard output, through a pipe
};

// googletest finds this through the argument's namespace and shows the case's name in failures
// instead of the struct's raw bytes.
void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }

class CreateWithDefaults : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateWithDefaults, ThroughAPipe) {
  TempDir dir;
  std::string out;
  EXPECT_EQ(run_piped(dir, GetParam().key, &out), 0);
  EXPECT_EQ(out, GetParam().transcript);
  std::string file = support::read_file(dir.file("VNXCFG.DAT"));
  // Pins the record's size independently of default_config(), which the next check relies on.
  EXPECT_EQ(file.size(), 248u);
  EXPECT_EQ(file, support::default_config());
}

TEST_P(CreateWithDefaults, ThroughAPty) {
  TempDir dir;
  std::string out;
  // run_pty returns -3 if the question never appears, so a status of 0 also shows that it was
  // asked before the key was typed.
  EXPECT_EQ(run_pty(dir, {{"Create Default (Y/n):", GetParam().key}}, &out), 0);
  EXPECT_EQ(editor_test::plain_pty_text(out), GetParam().transcript);
  EXPECT_EQ(support::read_file(dir.file("VNXCFG.DAT")), support::default_config());
}

// Enter is CR or LF; the key is echoed and Y is followed by a line end of
// its own.  No menu follows: the sysop runs the editor again to edit.
INSTANTIATE_TEST_SUITE_P(
    Keys, CreateWithDefaults,
    ::testing::Values(CreateCase{"CR", "\r", "\n\nVNX. Configuration file does not exist!!!\n"
                                       "Create Default (Y/n):\n"},
                      CreateCase{"LF", "\n", "\n\nVNX. Configuration file does not exist!!!\n"
                                       "Create Default (Y/n):\n"},
                      CreateCase{"Yes", "Y", "\n\nVNX. Configuration file does not exist!!!\n"
                                      "Create Default (Y/n):Y\n"},
                      CreateCase{"LowerCaseYes", "y", "\n\nVNX. Configuration file does not exist!!!\n"
                                      "Create Default (Y/n):y\n"}),
    [](const ::testing::TestParamInfo<CreateCase>& param) {
      // googletest accepts only letters, digits and underscores in these names, and they must be
      // unique within the suite.
      return std::string(param.param.name);
    });

TEST(CreateDefaults, EchoedEnterOnlyReadsItsOwnByte) {
  // `echo | vnxcfg` and `echo y | vnxcfg`: what follows the key is not read.
  for (const char* input : {"\n", "y\n", "\r\n"}) {
    TempDir dir;
    std::string out;
    EXPECT_EQ(run_piped(dir, input, &out), 0) << input;
    EXPECT_EQ(support::read_file(dir.file("VNXCFG.DAT")), support::default_config());
    // The question itself says "Configuration file", with no full stop after the first word, so it
    // cannot match this search.
    EXPECT_EQ(out.find("Configuration."), std::string::npos);
  }
}

TEST(CreateDefaults, NoCreatesNothing) {
  for (const char* key : {"N", "n"}) {
    TempDir dir;
    std::string out;
    EXPECT_EQ(run_piped(dir, key, &out), 0);
    EXPECT_EQ(out, std::string(kQuestion) + key + kDeclined);
    // Lists the whole directory, so a leftover lock or temporary file fails the test as well as
    // VNXCFG.DAT would.
    EXPECT_EQ(editor_test::names_in(dir.path()).size(), 0u) << "nothing at all is created";
  }
  TempDir dir;
  std::string out;
  EXPECT_EQ(run_pty(dir, {{"Create Default (Y/n):", "n"}}, &out), 0);
  EXPECT_NE(editor_test::plain_pty_text(out).find(kDeclined), std::string::npos);
  EXPECT_FALSE(support::file_exists(dir.file("VNXCFG.DAT")));
}

TEST(CreateDefaults, OtherKeysAskAgain) {
  TempDir dir;
  std::string out;
  EXPECT_EQ(run_piped(dir, "x?\x1b" "n", &out), 0);
  // Four keys, four prompts. The x is echoed after the full question, and each refusal repeats
  // just the short prompt. Escape is refused without an echo, so the third prompt is followed
  // directly by the fourth, where n declines.
  EXPECT_EQ(out, std::string(kQuestion) + "x" + "\nCreate Default (Y/n):?" +
                     "\nCreate Default (Y/n):" + "\nCreate Default (Y/n):n" + kDeclined);
  EXPECT_FALSE(support::file_exists(dir.file("VNXCFG.DAT")));

  TempDir dir2;
  // A refused key does not spoil a later answer: q is turned down, then Y creates the file.
  EXPECT_EQ(run_pty(dir2, {{"(Y/n):", "q"}, {"(Y/n):", "Y"}}, &out), 0);
  EXPECT_EQ(support::read_file(dir2.file("VNXCFG.DAT")), support::default_config());
}

TEST(CreateDefaults, EndOfInputEndsWithoutCreating) {
  // Empty input ends at the first question, while x and zzz are refused key by key until the input
  // runs out. Either way the program must stop asking and exit with 0, and must not take the end
  // of input for Enter, which would create the file.
  for (const char* input : {"", "x", "zzz"}) {
    TempDir dir;
    std::string out;
    EXPECT_EQ(run_piped(dir, input, &out), 0) << "'" << input << "'";
    EXPECT_FALSE(support::file_exists(dir.file("VNXCFG.DAT")));
  }
}

}  // namespace
