// The file-list display on a scripted line: the line rules, the colours,
// page pausing, bad bytes, and lists far larger than memory would like.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/fake_line.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "toolkit/toolkit.h"

namespace {

using support::FakeState;

// od_control is global, so each test saves it in SetUp and gets it back in TearDown, after the
// session has been reset. A test calls start first, writes its files, lists them and compares the
// text from out.
class ListFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = od_control;
  }
  void TearDown() override {
    odk::reset_for_testing();
    od_control = saved_;
  }
  void start(bool ansi) {
    support::start(&state_, ansi);
    // These are set after support::start so that nothing it writes to the record can replace them.
    od_control.list_title_col = 9;
    od_control.list_name_col = 1;
    od_control.list_size_col = 4;
    od_control.list_comment_col = 15;
    od_control.list_offline_col = 11;
    od_control.user_screen_length = 24;
  }
  std::string path(const std::string& name) const { return dir_.file(name); }
  void write(const std::string& name, const std::string& bytes) {
    support::write_file(path(name), bytes);
  }
  bool list(const std::string& name = "LIST1.LST") {
    return od_list_files(path(name).c_str());
  }
  // Output is buffered until the flush. The string holds all that was sent since the session
  // began, not just the latest listing.
  std::string out() {
    odk::flush();
    return state_.output;
  }
  // Builds a row of 79 columns: the name filled to 12, 11 for the marker and its blanks, and 56 of
  // description. Longer names stay whole. `desc` must not exceed 56 characters, or the unsigned
  // subtraction wraps and append throws.
  static std::string offline(const std::string& name, const std::string& desc) {
    std::string n = name;
    if (n.size() < 12) n.append(12 - n.size(), ' ');
    std::string d = desc;
    d.append(56 - d.size(), ' ');
    return n + " [OFFLINE] " + d + "\r\n";
  }
  support::TempDir dir_;
  FakeState state_;
  OdControl saved_;
};

TEST_F(ListFiles, RecordsAsTheDoorWritesThem) {
  start(false);
  write("readme.txt", std::string(1234, 'r'));  // present, in lower case
  std::string rule(74, '-');
  std::string desc = "The read-me" + std::string(38, ' ');
  write("LIST1.LST", "\r\n\r " + rule + "\r\n\r Current Listing belongs to Jane\r\n\r " + rule +
                         "\r\n\rREADME.TXT   1200    " + desc + "\r\n\rGONE.ZIP     77      " +
                         desc);
  // The size shown, 1234, is that of the file on disk, while the listed 1200 stays in the
  // description. Eight characters of size field, 11 of text and 38 blanks make 57, so the cut to
  // 56 leaves 37 blanks.
  EXPECT_TRUE(list());
  // The empty first line and the three header lines are titles; the size
  // field and the description make the description shown.
  EXPECT_EQ(out(), "\r\n " + rule + "\r\n Current Listing belongs to Jane\r\n " + rule + "\r\n" +
                       "readme.txt        1234 1200    The read-me" + std::string(37, ' ') +
                       "\r\n" + offline("GONE.ZIP", ("77      " + desc).substr(0, 56)));
}

// Listed files over 2 and 4 GiB (sparse, taking no room) show their
// whole size, as on a 32-bit system too, the column widening for them.
TEST_F(ListFiles, FilesOver2GiBShowTheirWholeSize) {
  start(false);
  struct Case {
    const char* name;
    std::uintmax_t size;
    const char* shown;
  };
  const Case cases[] = {
      {"EDGE.BIN", (std::uintmax_t{1} << 31) - 1, "2147483647"},
      {"OVER.BIN", std::uintmax_t{1} << 31, "2147483648"},
      {"HUGE.ISO", (std::uintmax_t{5} << 30) + 3, "5368709123"},
  };
  std::string listing;
  std::string expected;
  for (const Case& c : cases) {
    write(c.name, "");
    // The file must exist before it can be resized, hence the empty write above.
    std::filesystem::resize_file(path(c.name), c.size);
    listing += std::string(c.name) + " a disc image\n";
    // The name takes 12 columns and a blank, then nine for the size. These sizes have ten digits,
    // so they fill the column and push the description one place right.
    expected += std::string(c.name) + "     " + c.shown + " a disc image\r\n";
  }
  write("LIST1.LST", listing);
  EXPECT_TRUE(list());
  EXPECT_EQ(out(), expected);
}

TEST_F(ListFiles, DescriptionsAreCutTo56AndOfflineOnesFilled) {
  start(false);
  write("HERE.BIN", "x");
  std::string long_desc(70, 'd');
  write("LIST1.LST", "HERE.BIN   " + long_desc + "\nAWAY.BIN " + long_desc + "\nSHORT.TXT  hi\n");
  EXPECT_TRUE(list());
  EXPECT_EQ(out(), "HERE.BIN             1 " + std::string(56, 'd') + "\r\n" +
                       offline("AWAY.BIN", std::string(56, 'd')) + offline("SHORT.TXT", "hi"));
}

TEST_F(ListFiles, ListedNamesAreLookedUpInTheListsDirectoryOnly) {
  start(false);
  std::string outside = dir_.path() + "-outside";
  write("Mixed.Case", "12345");
  write(".hidden", "secret");
  // The file really exists, so an offline row shows that the path was refused and not merely that
  // nothing was there. The temporary stream closes at the end of this statement.
  std::ofstream(outside) << "elsewhere";
  std::string up = "../" + outside.substr(outside.rfind('/') + 1);
  write("LIST1.LST", "MIXED.CASE a\n.hidden b\n.HIDDEN c\n" + up + " d\n" + outside + " e\n");
  EXPECT_TRUE(list());
  EXPECT_EQ(out(), "Mixed.Case           5 a\r\n" + offline(".hidden", "b") +
                       offline(".HIDDEN", "c") + offline(up, "d") + offline(outside, "e"));
  // It lies beside the temporary directory, not in it, so it is removed by hand.
  std::remove(outside.c_str());
}

TEST_F(ListFiles, TitlesAreShownAsTheyAreAndFileLinesWithoutTheirBlanks) {
  start(false);
  // An empty line or one that begins with a blank is a title and keeps its blanks at both ends.
  // NAME has no description and is still filled to the full width.
  write("LIST1.LST", "\n   indented title  \n\r\nNAME\nNAME2   \t  desc");  // last line: no end
  EXPECT_TRUE(list());
  EXPECT_EQ(out(), "\r\n   indented title  \r\n\r\n" + offline("NAME", "") + offline("NAME2", "desc"));
}

TEST_F(ListFiles, ControlBytesNeverReachTheCaller) {
  start(false);
  // The zero byte is added as a character because inside the literal it would end the string.
  // Control bytes come out as dots, except 0x1a, which ends the list there. With ANSI off, an
  // escape in the output could only have come from the list.
  write("LIST1.LST", std::string(" esc\x1b[2Jbell\x07nul") + '\0' + "x\n" +
                         "BAD\x1b.TXT de\x1bsc\n" + "AFTER.TXT ok\x1a" + "NOT.SHOWN hidden\n");
  EXPECT_TRUE(list());
  std::string o = out();
  EXPECT_EQ(o.find('\x1b'), std::string::npos);
  EXPECT_EQ(o.find('\x07'), std::string::npos);
  EXPECT_EQ(o.find('\0'), std::string::npos);
  EXPECT_EQ(o, " esc.[2Jbell.nul.x\r\n" + offline("BAD..TXT", "de.sc") + offline("AFTER.TXT", "ok"));
}

TEST_F(ListFiles, ColoursComeFromTheControlRecord) {
  start(true);
  write("HERE", "abc");
  write("LIST1.LST", " title\nHERE desc\nGONE desc\n");
  EXPECT_TRUE(list());
  // 9 title, 1 name, 4 size, 15 description, 11 offline.
  EXPECT_EQ(out(), "\x1b[0;1;34m title\r\n"
                   "\x1b[0;34mHERE         \x1b[31m        3 \x1b[0;1mdesc\r\n"
                   "\x1b[0;34mGONE         \x1b[1;36m[OFFLINE] \x1b[37mdesc" +
                       std::string(52, ' ') + "\r\n");
}

TEST_F(ListFiles, MissingListOrDirectoryIsReportedAndAnEmptyOneIsNot) {
  start(false);
  EXPECT_FALSE(list("NONE.LST"));
  std::filesystem::create_directory(path("DIR.LST"));
  EXPECT_FALSE(list("DIR.LST"));
  write("EMPTY.LST", "");
  EXPECT_TRUE(list("EMPTY.LST"));
  // Neither the two failures nor the empty list sends the caller anything.
  EXPECT_EQ(out(), "");
}

// The leading blank makes each line a title, so no file is looked up and each takes one row.
std::string numbered_titles(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += " line " + std::to_string(i) + "\n";
  return s;
}

TEST_F(ListFiles, PausingStopsEachScreenfulAndTheCallerMayStop) {
  start(false);
  od_control.page_pausing = 1;
  od_control.user_screen_length = 5;  // four lines a page
  write("LIST1.LST", numbered_titles(10));
  state_.input.push_back("y");
  state_.input.push_back("n");
  EXPECT_TRUE(list());
  std::string o = out();
  EXPECT_NE(o.find(" line 4\r\nContinue? [Y/n/=]"), std::string::npos) << o;
  EXPECT_NE(o.find(" line 8\r\nContinue? [Y/n/=]"), std::string::npos) << o;
  EXPECT_EQ(o.find(" line 9"), std::string::npos) << "the caller stopped";
}

TEST_F(ListFiles, EqualsSignShowsTheRestWithoutPauses) {
  start(false);
  od_control.page_pausing = 1;
  od_control.user_screen_length = 5;
  write("LIST1.LST", numbered_titles(20));
  state_.input.push_back("=");
  EXPECT_TRUE(list());
  std::string o = out();
  EXPECT_NE(o.find(" line 20\r\n"), std::string::npos);
  EXPECT_EQ(o.find("Continue?"), o.rfind("Continue?")) << "one pause only";
}

TEST_F(ListFiles, LongLinesCountAsTheRowsTheyTake) {
  start(false);
  od_control.page_pausing = 1;
  od_control.user_screen_length = 5;
  write("LIST1.LST", " " + std::string(200, 'w') + "\n" + numbered_titles(3));  // 3 rows + 3
  state_.input.push_back("n");
  EXPECT_TRUE(list());
  EXPECT_NE(out().find(" line 1\r\nContinue?"), std::string::npos);
}

TEST_F(ListFiles, WithoutPausingNothingWaits) {
  start(false);
  // The fixture's screen has 24 lines, so a list of 100 would pause if pausing were on.
  write("LIST1.LST", numbered_titles(100));
  EXPECT_TRUE(list());
  EXPECT_EQ(out().find("Continue?"), std::string::npos);
}

// Peak resident memory of this process, in kilobytes.
long peak_kb() {
  // VmHWM is the high-water mark and does not fall when memory is freed, so a brief peak during
  // the listing still shows afterwards. The result is -1 where the file or the field is missing.
  std::ifstream f("/proc/self/status");
  std::string word;
  while (f >> word) {
    if (word == "VmHWM:") {
      long kb = 0;
      f >> kb;
      return kb;
    }
  }
  return -1;
}

TEST_F(ListFiles, HugeListsAndHugeLinesShowInConstantMemory) {
  if (peak_kb() < 0) GTEST_SKIP() << "no /proc/self/status here";
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer keeps freed memory aside: the peak says nothing here";
#endif
  // 64 MB in one file line with no line end at all, then a title of 16 MB
  // and twenty thousand short records.
  {
    // The inner block closes the stream, so the whole list is on disk before it is read.
    std::ofstream f(path("BIG.LST"), std::ios::binary);
    std::string chunk(1 << 20, 'x');
    f << "NAME ";
    for (int i = 0; i < 64; ++i) f << chunk;
    f << "\n ";
    for (int i = 0; i < 16; ++i) f << chunk;
    for (int i = 0; i < 20000; ++i) f << "\nF" << i << ".ZIP 100 a file";
  }
  // A line that only counts what it is sent.
  FakeState counting;
  // Kept output would put over 16 MB into this process and spoil the measurement.
  counting.keep_output = false;
  odk::reset_for_testing();
  od_control.user_ansi = 0;
  od_control.utf8 = 0;
  od_control.telnet = 0;
  od_control.page_pausing = 0;
  od_control.user_timelimit = 60;
  odk::set_exit_hook(support::throw_on_exit);
  odk::start_for_testing(std::make_unique<support::FakeLine>(&counting), &counting.clock);
  // Taken after the list is written and the session started, so that their memory is not counted.
  long before = peak_kb();
  EXPECT_TRUE(od_list_files(path("BIG.LST").c_str()));
  odk::flush();
  long grown = peak_kb() - before;
  // The bound is half the title's 16 MB, so holding either long line whole would break it.
  EXPECT_LT(grown, 8 * 1024) << "kilobytes more at the peak";
  // The file line shows 79 columns; the title all of its 16 MB.
  EXPECT_GT(counting.sent, 16LL << 20);
  // A short record is 79 columns and a line end, 81 bytes, so 82 leaves one spare. Sending the 64
  // MB file line uncut would go far past this limit.
  EXPECT_LT(counting.sent, (17LL << 20) + 20000LL * 82);
}

}  // namespace
