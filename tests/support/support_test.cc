// The test support itself: what many tests lean on must hold at its edges.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ansi.h"
#include "tests/support/fake_line.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(StripAnsi, TakesOutSequencesAndKeepsEveryOtherByte) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"colour", "\x1b[1;33mHi\x1b[0m", "Hi"},
      {"cursor move and clear", "a\x1b[2;3Hb\x1b[K", "ab"},
      {"private parameters", "\x1b[?25lx", "x"},
      {"lone ESC before text", "\x1bXY", "\x1bXY"},
      {"two ESCs, then a sequence", "\x1b\x1b[mZ", "\x1bZ"},
      {"ESC at the very end", "end\x1b", "end\x1b"},
      {"sequence cut at the end", "end\x1b[1;3", "end"},
      {"AVATAR codes are not ANSI", std::string("\x16\x01\x0f", 3) + "t",
       std::string("\x16\x01\x0f", 3) + "t"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(support::strip_ansi(c.in), c.out) << c.what;
    // Cut anywhere, the stream comes out the same.
    for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
      support::AnsiStripper s;
      std::string got = s.feed(c.in.substr(0, cut));
      got += s.feed(c.in.substr(cut));
      if (s.inside_escape()) got += '\x1b';
      EXPECT_EQ(got, c.out) << c.what << ", cut at " << cut;
    }
  }
}

TEST(Visible, LeavesOutColourCodesInBothForms) {
  EXPECT_EQ(support::visible("`bright red`A\x1b[31mB`unclosed"), "AB`unclosed");
}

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
    chmod(dir.file("sub").c_str(), 0);
    chmod(dir.path().c_str(), 0500);
  }
  EXPECT_FALSE(support::file_exists(path));
  EXPECT_TRUE(support::file_exists(elsewhere.file("keep"))) << "a link is not followed";
}

TEST(InTempDir, WorksThereAndComesBack) {
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  std::string path;
  {
    support::InTempDir dir;
    path = dir.path();
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), path);
    EXPECT_TRUE(support::write_file("here", "x"));
    EXPECT_EQ(support::names_in(path), std::vector<std::string>{"here"});
  }
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_EQ(std::string(after), std::string(before));
  EXPECT_FALSE(support::file_exists(path));
}

TEST(Files, MissingFileReadsAsTheGivenText) {
  EXPECT_EQ(support::read_file("/nonexistent/vnx", "<missing>"), "<missing>");
  EXPECT_EQ(support::read_file("/nonexistent/vnx"), "");
  EXPECT_FALSE(support::write_file("/nonexistent/vnx", "x"));
}

// Reads the line as the toolkit would, `n` bytes at a time.
std::string read_once(Line& line, std::size_t n, int timeout_ms, int* got) {
  unsigned char buf[64];
  *got = line.read(buf, n, timeout_ms, nullptr);
  return *got > 0 ? std::string(reinterpret_cast<char*>(buf), static_cast<std::size_t>(*got))
                  : "";
}

TEST(FakeLine, PlaysTheScriptOneChunkAReadAndEndsAsTold) {
  support::FakeState s;
  int actions = 0;
  s.input.push_back("abcdef");
  s.input.push_back(support::Chunk::action([&actions] { ++actions; }));
  s.input.push_back(support::Chunk::quiet(250));
  s.input.push_back("");  // quiet for as long as the read would wait
  s.input.push_back("g");
  support::FakeLine line(&s);
  int got = 0;
  EXPECT_EQ(read_once(line, 4, 100, &got), "abcd");
  EXPECT_TRUE(line.write(reinterpret_cast<const unsigned char*>("ok"), 2, 0, nullptr));
  EXPECT_EQ(read_once(line, 4, 100, &got), "ef") << "the rest of the chunk comes next";
  long long t = s.clock.now;
  EXPECT_EQ(read_once(line, 4, 100, &got), "");
  EXPECT_EQ(got, 0);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(s.clock.now, t) << "an action takes no time";
  read_once(line, 4, 100, &got);
  EXPECT_EQ(s.clock.now, t + 250);
  read_once(line, 4, 100, &got);
  EXPECT_EQ(s.clock.now, t + 350);
  EXPECT_EQ(read_once(line, 4, 100, &got), "g");
  EXPECT_EQ(s.cuts, (std::vector<std::size_t>{0, 2, 2})) << "output size at each read of keys";
  // Used up: quiet (the clock moves on), or gone.
  read_once(line, 4, -1, &got);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(s.clock.now, t + 1350);
  s.drop_when_empty = true;
  read_once(line, 4, 100, &got);
  EXPECT_EQ(got, -1);
}

TEST(FakeLine, KeepsOrCountsOrRefusesWhatIsSent) {
  const unsigned char bytes[] = "hello";
  support::FakeState kept, counted, refused;
  counted.keep_output = false;
  refused.writes_fail = true;
  support::FakeLine a(&kept), b(&counted), c(&refused);
  EXPECT_TRUE(a.write(bytes, 5, 0, nullptr));
  EXPECT_TRUE(b.write(bytes, 5, 0, nullptr));
  EXPECT_FALSE(c.write(bytes, 5, 0, nullptr));
  EXPECT_EQ(kept.output, "hello");
  EXPECT_EQ(counted.output, "");
  EXPECT_EQ(counted.sent, 5);
  EXPECT_EQ(refused.sent, 0);
}

}  // namespace
