/*
 * Checks how the text of a BBS drop file becomes a DropInfo, and how the file is found on disk.
 * Sample files are kept as lists of lines; small helpers change, cut or join them, and tables pair
 * the resulting text with the expected fields or the exact error. The first tests hand text
 * straight to parse_drop_file, so they need no disk. The later ones write files into a temporary
 * directory and go through read_drop_file, which also picks the file, takes the node from a
 * DORINFO name and limits how much is read.
 */
#include "toolkit/dropfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_kinds.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

// Joins lines with `eol` after each one, as most BBSes write them.
std::string text_of(const Lines& lines, const std::string& eol = "\n") {
  std::string t;
  // The last line gets its `eol` too, so a case that needs a file without a final newline has to
  // cut it off itself.
  for (const std::string& l : lines) t += l + eol;
  return t;
}

// `lines` with line n (from 1) replaced, the list grown as needed.
Lines with(Lines lines, int n, const std::string& value) {
  // Lines added by growing are empty strings. `lines` is a copy, so the shared samples stay as
  // they are and calls can be nested to change several lines. n must be at least 1.
  if (lines.size() < static_cast<size_t>(n)) lines.resize(n);
  lines[n - 1] = value;
  return lines;
}

// n must not be larger than the list, or the end iterator would lie outside it.
Lines first(const Lines& lines, size_t n) {
  return Lines(lines.begin(), lines.begin() + n);
}

// --- What real BBSes write ---------------------------------------------------

const Lines kSyncDoor32 = {
    "2", "7", "38400", "Synchronet BBS for Linux  Version 3.22a", "12",
    "John Smith", "Sparky", "50", "45", "1", "3"};

const Lines kEnigmaDoor32 = {
    "2", "-1", "115200", "Xibalba", "1", "Bryan Ashby", "NuSkooler", "100",
    "546", "1", "1"};

const Lines kWwivDoor32 = {
    "0", "5", "38400", "WWIV 5.9.0", "1", "Robert Jones", "SYSOP", "255",
    "3540", "1", "2"};

const Lines kMysticDoor32 = {
    "2", "0", "38400", "Mystic 1.10 A38", "3", "Alice Brown", "Ally", "20",
    "60", "0", "1"};

const Lines kSyncDoorSys = {
    "COM1:", "38400", "8", "2", "38400", "Y", "N", "Y", "Y", "SPARKY",
    "Springfield, IL", "555-123-4567", "555-987-6543", "SECRET", "50", "123",
    "01/15/26", "2700", "45", "GR", "24", "N", "1,2,3", "1", "12/31/99", "12",
    "Z", "5", "10", "0", "1000", "06/01/80", "/sbbs/data/", "/sbbs/text/",
    "Digital Man", "Sparky", "00:00", "Y", "N", "Y", "7", "0", "01/15/26",
    "14:32", "09:10", "0", "0", "100", "200", "", "3", "0"};

const Lines kEnigmaDoorSys = {
    "COM1:", "57600", "8", "1", "57600", "Y", "Y", "Y", "Y", "Bryan Ashby",
    "Anywhere", "123-456-7890", "123-456-7890", "NOPE", "30", "5", "01/15/26",
    "15360", "256", "GR", "25", "N", "1", "1", "01/01/99", "1", "Z", "0", "0",
    "0", "0", "01/01/99", "X:\\MAIN\\", "X:\\GEN\\", "NuSkooler", "Fred",
    "00:00", "Y", "N", "N", "7", "0", "01/15/26", "02:30", "09:15", "9999",
    "0", "0", "0", "", "0", "0"};

const Lines kWwivDoorSys = {
    "COM1", "38400", "8", "2", "38400", "Y", "N", "Y", "Y", "Robert Jones",
    "Springfield, IL", "555-123-4567", "Robert Jones", "X", "255", "40",
    "01/14/26", "3600", "59", "GR", "25", "N", "", "", "", "1", "Z", "0", "0",
    "0", "0", "06/01/80", "/wwiv/data/", "/wwiv/gfiles/", "Wayne Bell",
    "SYSOP", "", "N", "N", "Y", "7", "0", "01/14/26", "14:00", "13:00", "0",
    "0", "0", "0", "", "0", "0"};

const Lines kSyncDorinfo = {
    "VERTRAUEN", "ROB", "SWINDELL", "COM1", "38400 BAUD,N,8,1", " 0",
    "SPARKY", "", "SPRINGFIELD, IL", "1", "50", "45"};

const Lines kEnigmaDorinfo = {
    "Xibalba", "NuSkooler", "NuSkooler", "COM1", "57600", "0", "Fred", "Fred",
    "Anywhere", "2", "30", "546", "-1"};

const Lines kWwivDorinfo = {
    "WWIV BBS", "Wayne Bell", "", "COM1", "38400 BAUD,N,8,1", "0", "ROBERT",
    "JONES", "Springfield", "1", "255", "59"};

const Lines kMysticDorinfo = {
    "Mystic BBS", "James", "Coyle", "COM1", "38400 BAUD,N,8,1", "0", "Alice",
    "Brown", "Townsville", "1", "20", "60", "-1"};

const Lines kSyncChain = {
    "12", "SPARKY", "JOHN SMITH", "", "30", "M", "500", "01/15/26", "80",
    "24", "50", "0", "0", "1", "1", "2700", "/sbbs/node2/", "/sbbs/data/",
    "node.log", "38400", "1", "Vertrauen", "Digital Man", "52320", "120",
    "100", "5", "200", "10", "8N1"};

const Lines kWwivChain = {
    "1", "SYSOP", "Robert Jones", "", "46", "M", "      0.00", "01/14/26",
    "80", "25", "255", "1", "1", "1", "0", "    3600.00", "/wwiv/gfiles/",
    "/wwiv/data/", "wwiv.log", "KB", "0", "WWIV BBS", "Wayne Bell", "50400",
    "60", "0", "0", "0", "0", "8N1", "0", "1", "N", "N", "N", "0", "0"};

// WWIV writes chain.txt with LF everywhere but after line 20.
std::string wwiv_chain_text() {
  std::string t;
  for (size_t i = 0; i < kWwivChain.size(); ++i)
    t += kWwivChain[i] + (i == 19 ? "\r\n" : "\n");
  return t;
}

// --- Parsing: a table over every kind ---------------------------------------

struct Expect {
  // Shown by SCOPED_TRACE when a check fails, as all rows run through the same lines of code.
  const char* label;
  odk::DropKind kind;
  std::string text;
  // Handed to the parser, since the text of a DORINFO file does not hold the node; it is part of
  // the file's name. The other kinds pass 0 here.
  int dorinfo_node;
  // -1 when the kind of file has no such line, or when its value is not one the reader knows, as
  // with the 7 in the "odd comm type" row.
  int comm_type;
  // -1 stands for no handle. Both 4294967295, which is -1 in 32 unsigned bits, and the larger
  // 99999999999 must end up as -1.
  long comm_handle;
  // Counted from 0: COM1 is 0 and COM2 is 1. -1 means no serial port, as for COM0 or a DOOR32.SYS
  // whose comm type is not serial.
  int port;
  long baud;
  const char* system_name;
  const char* sysop_name;
  const char* real_name;
  const char* alias;
  // Always in seconds, whatever unit the file uses: 546 minutes become 32760. A negative time, "
  // -5 " in the padded row, becomes 0.
  long seconds_left;
  // No row expects more than one of these to be set. Graphics level 4 in DOOR32.SYS, above avatar
  // and rip, is expected as plain ANSI.
  bool ansi, avatar, rip;
  // 24 when the file does not give it or gives 0. Other values are held to 5 through 255, so 2
  // becomes 5 and 9999 becomes 255.
  int screen_length;
  int node;
};

// The most minutes a signed 16-bit field holds, in seconds: 1966020. Longer times are cut to this.
const long kMaxSeconds = 32767L * 60;

std::vector<Expect> parse_cases() {
  using K = odk::DropKind;
  return {
      // DOOR32.SYS
      {"sync door32 LF", K::kDoor32, text_of(kSyncDoor32), 0, 2, 7, -1, 38400,
       "Synchronet BBS for Linux  Version 3.22a", "", "John Smith", "Sparky",
       2700, true, false, false, 24, 3},
      {"enigma door32 CRLF, 546 minutes", K::kDoor32,
       text_of(kEnigmaDoor32, "\r\n"), 0, 2, -1, -1, 115200, "Xibalba", "",
       "Bryan Ashby", "NuSkooler", 546 * 60, true, false, false, 24, 1},
      {"wwiv door32, seconds in the minutes line", K::kDoor32,
       text_of(kWwivDoor32), 0, 0, 5, -1, 38400, "WWIV 5.9.0", "",
       "Robert Jones", "SYSOP", 3540L * 60, true, false, false, 24, 2},
      {"mystic door32, no final newline", K::kDoor32,
       text_of(kMysticDoor32).substr(0, text_of(kMysticDoor32).size() - 1), 0,
       2, 0, -1, 38400, "Mystic 1.10 A38", "", "Alice Brown", "Ally", 3600,
       false, false, false, 24, 1},
      {"door32 serial", K::kDoor32, text_of(with(kSyncDoor32, 1, "1")), 0, 1,
       7, 0, 38400, "Synchronet BBS for Linux  Version 3.22a", "",
       "John Smith", "Sparky", 2700, true, false, false, 24, 3},
      {"door32 avatar", K::kDoor32, text_of(with(kMysticDoor32, 10, "2")), 0,
       2, 0, -1, 38400, "Mystic 1.10 A38", "", "Alice Brown", "Ally", 3600,
       false, true, false, 24, 1},
      {"door32 rip", K::kDoor32, text_of(with(kMysticDoor32, 10, "3")), 0, 2,
       0, -1, 38400, "Mystic 1.10 A38", "", "Alice Brown", "Ally", 3600, false,
       false, true, 24, 1},
      {"door32 max graphics", K::kDoor32,
       text_of(with(kMysticDoor32, 10, "4")), 0, 2, 0, -1, 38400,
       "Mystic 1.10 A38", "", "Alice Brown", "Ally", 3600, true, false, false,
       24, 1},
      {"door32 stops after line 9, odd comm type", K::kDoor32,
       text_of(with(first(kMysticDoor32, 9), 1, "7")), 0, -1, 0, -1, 38400,
       "Mystic 1.10 A38", "", "Alice Brown", "Ally", 3600, false, false, false,
       24, 0},
      {"door32 handle -1 written unsigned by a 32-bit host", K::kDoor32,
       text_of(with(kSyncDoor32, 2, "4294967295")), 0, 2, -1, -1, 38400,
       "Synchronet BBS for Linux  Version 3.22a", "", "John Smith", "Sparky",
       2700, true, false, false, 24, 3},
      {"door32 handle beyond any handle", K::kDoor32,
       text_of(with(kSyncDoor32, 2, "99999999999")), 0, 2, -1, -1, 38400,
       "Synchronet BBS for Linux  Version 3.22a", "", "John Smith", "Sparky",
       2700, true, false, false, 24, 3},
      {"door32 padded values, negative time", K::kDoor32,
       text_of({" 2 ", "\t9", "38400", "  Board  ", "1", "  Ann Lee ", "",
                "10", " -5 ", "1", " 4 "}),
       0, 2, 9, -1, 38400, "Board", "", "Ann Lee", "", 0, true, false, false,
       24, 4},
      // DOOR.SYS
      {"sync door.sys 52 LF", K::kDoorSys, text_of(kSyncDoorSys), 0, -1, -1,
       0, 38400, "", "Digital Man", "SPARKY", "Sparky", 2700, true, false,
       false, 24, 2},
      {"enigma door.sys CRLF", K::kDoorSys, text_of(kEnigmaDoorSys, "\r\n"), 0,
       -1, -1, 0, 57600, "", "NuSkooler", "Bryan Ashby", "Fred", 15360, true,
       false, false, 25, 1},
      {"wwiv door.sys, COM1 without colon", K::kDoorSys, text_of(kWwivDoorSys),
       0, -1, -1, 0, 38400, "", "Wayne Bell", "Robert Jones", "SYSOP", 3600,
       true, false, false, 25, 2},
      {"sync GAP door.sys: 31 lines and 21 blank ones", K::kDoorSys,
       text_of(first(kSyncDoorSys, 31)) + std::string(21, '\n'), 0, -1, -1, 0,
       38400, "", "", "SPARKY", "", 2700, true, false, false, 24, 2},
      {"short door.sys CRLF, local, no graphics", K::kDoorSys,
       text_of(with(with(first(kSyncDoorSys, 31), 1, "COM0:"), 20, "NG"),
               "\r\n"),
       0, -1, -1, -1, 38400, "", "", "SPARKY", "", 2700, false, false, false,
       24, 2},
      {"door.sys 7E is not ANSI, COM2", K::kDoorSys,
       text_of(with(with(kSyncDoorSys, 20, "7E"), 1, "COM2:")), 0, -1, -1, 1,
       38400, "", "Digital Man", "SPARKY", "Sparky", 2700, false, false, false,
       24, 2},
      {"door.sys seconds capped at 32767, minutes say more", K::kDoorSys,
       text_of(with(with(kSyncDoorSys, 18, "32767"), 19, "1000")), 0, -1, -1,
       0, 38400, "", "Digital Man", "SPARKY", "Sparky", 60000, true, false,
       false, 24, 2},
      {"door.sys bad seconds, minutes used", K::kDoorSys,
       text_of(with(kSyncDoorSys, 18, "lots")), 0, -1, -1, 0, 38400, "",
       "Digital Man", "SPARKY", "Sparky", 45 * 60, true, false, false, 24, 2},
      {"door.sys silly screen lengths", K::kDoorSys,
       text_of(with(kSyncDoorSys, 21, "2")), 0, -1, -1, 0, 38400, "",
       "Digital Man", "SPARKY", "Sparky", 2700, true, false, false, 5, 2},
      {"door.sys huge screen length", K::kDoorSys,
       text_of(with(kSyncDoorSys, 21, "9999")), 0, -1, -1, 0, 38400, "",
       "Digital Man", "SPARKY", "Sparky", 2700, true, false, false, 255, 2},
      {"door.sys zero screen length", K::kDoorSys,
       text_of(with(kSyncDoorSys, 21, "0")), 0, -1, -1, 0, 38400, "",
       "Digital Man", "SPARKY", "Sparky", 2700, true, false, false, 24, 2},
      // DORINFOx.DEF
      {"sync dorinfo LF, one-word name", K::kDorinfo, text_of(kSyncDorinfo), 2,
       -1, -1, 0, 38400, "VERTRAUEN", "ROB SWINDELL", "SPARKY", "", 2700, true,
       false, false, 24, 2},
      {"enigma dorinfo CRLF, words doubled", K::kDorinfo,
       text_of(kEnigmaDorinfo, "\r\n"), 11, -1, -1, 0, 57600, "Xibalba",
       "NuSkooler", "Fred", "", 546 * 60, true, false, false, 24, 11},
      {"wwiv dorinfo CRLF, full sysop on line 2", K::kDorinfo,
       text_of(kWwivDorinfo, "\r\n"), 1, -1, -1, 0, 38400, "WWIV BBS",
       "Wayne Bell", "ROBERT JONES", "", 59 * 60, true, false, false, 24, 1},
      {"mystic dorinfo LF", K::kDorinfo, text_of(kMysticDorinfo), 1, -1, -1, 0,
       38400, "Mystic BBS", "James Coyle", "Alice Brown", "", 3600, true, false,
       false, 24, 1},
      {"dorinfo local 0, no graphics", K::kDorinfo,
       text_of(with(with(kMysticDorinfo, 4, "0"), 10, "0")), 1, -1, -1, -1,
       38400, "Mystic BBS", "James Coyle", "Alice Brown", "", 3600, false,
       false, false, 24, 1},
      {"dorinfo COM0", K::kDorinfo, text_of(with(kMysticDorinfo, 4, "COM0")),
       0, -1, -1, -1, 38400, "Mystic BBS", "James Coyle", "Alice Brown", "",
       3600, true, false, false, 24, 0},
      // CHAIN.TXT
      {"sync chain.txt 30 lines", K::kChain, text_of(kSyncChain), 0, -1, -1, 0,
       38400, "Vertrauen", "Digital Man", "JOHN SMITH", "SPARKY", 2700, true,
       false, false, 24, 0},
      {"wwiv chain.txt 37 lines, mixed ends, local", K::kChain,
       wwiv_chain_text(), 0, -1, -1, -1, 0, "WWIV BBS", "Wayne Bell",
       "Robert Jones", "SYSOP", 3600, true, false, false, 25, 0},
      {"chain.txt no ANSI, COM2", K::kChain,
       text_of(with(with(kSyncChain, 14, "0"), 21, "2")), 0, -1, -1, 1, 38400,
       "Vertrauen", "Digital Man", "JOHN SMITH", "SPARKY", 2700, false, false,
       false, 24, 0},
      {"chain.txt with only 16 lines", K::kChain,
       text_of(first(kSyncChain, 16)), 0, -1, -1, -1, 0, "", "",
       "JOHN SMITH", "SPARKY", 2700, true, false, false, 24, 0},
  };
}

TEST(DropFile, ReadsWhatRealBbsesWrite) {
  for (const Expect& e : parse_cases()) {
    SCOPED_TRACE(e.label);
    // New for each row, so that a field the parser fails to set cannot pass with the value of the
    // row before.
    odk::DropInfo d;
    std::string error;
    ASSERT_TRUE(odk::parse_drop_file(e.kind, e.text, e.dorinfo_node, &d, &error))
        << error;
    EXPECT_EQ(d.kind, e.kind);
    EXPECT_EQ(d.comm_type, e.comm_type);
    EXPECT_EQ(d.comm_handle, e.comm_handle);
    EXPECT_EQ(d.port, e.port);
    EXPECT_EQ(d.baud, e.baud);
    EXPECT_EQ(d.system_name, e.system_name);
    EXPECT_EQ(d.sysop_name, e.sysop_name);
    EXPECT_EQ(d.real_name, e.real_name);
    EXPECT_EQ(d.alias, e.alias);
    EXPECT_EQ(d.seconds_left, e.seconds_left);
    EXPECT_EQ(d.ansi, e.ansi);
    EXPECT_EQ(d.avatar, e.avatar);
    EXPECT_EQ(d.rip, e.rip);
    EXPECT_EQ(d.screen_length, e.screen_length);
    EXPECT_EQ(d.node, e.node);
    // The parser sees only text and knows no file; read_drop_file is what fills in the path.
    EXPECT_EQ(d.path, "");
  }
}

TEST(DropFile, LineEndsMixedAndDoubledCarriageReturns) {
  // CR LF, LF, CR CR LF (a CR LF file passed through a text-mode writer
  // again) and blanks around values all read alike.
  std::string t;
  const char* ends[] = {"\r\n", "\n", "\r\r\n", " \t\n"};
  for (size_t i = 0; i < kSyncDoor32.size(); ++i) t += kSyncDoor32[i] + ends[i % 4];
  odk::DropInfo d;
  std::string error;
  ASSERT_TRUE(odk::parse_drop_file(odk::DropKind::kDoor32, t, 0, &d, &error)) << error;
  EXPECT_EQ(d.real_name, "John Smith");
  EXPECT_EQ(d.alias, "Sparky");
  EXPECT_EQ(d.seconds_left, 2700);
  EXPECT_EQ(d.node, 3);
}

TEST(DropFile, Door32TimeReadAsSecondsWhenTheBbsWritesSeconds) {
  // WWIV writes 60 times the minutes on line 9; the reader is told so.
  const std::string wwiv = "0\n6\n38400\nWWIV 5.9.0\n1\nJohn Smith\nSPARKY\n10\n1680\n1\n1\n";
  const struct {
    odk::Door32Time time;
    long seconds;
  } cases[] = {{odk::Door32Time::kSeconds, 1680}, {odk::Door32Time::kMinutes, 1680L * 60}};
  for (const auto& c : cases) {
    odk::DropInfo d;
    std::string error;
    ASSERT_TRUE(odk::parse_drop_file(odk::DropKind::kDoor32, wwiv, 0, &d, &error, c.time)) << error;
    EXPECT_EQ(d.seconds_left, c.seconds);
  }
  odk::DropInfo d;
  std::string error;
  EXPECT_FALSE(odk::parse_drop_file(odk::DropKind::kDoor32, "0\n6\n1\nW\n1\nJ\nJ\n10\nx\n", 0, &d,
                               &error, odk::Door32Time::kSeconds));
  // The unit in the message follows the argument: "seconds left" here, "minutes left" when the
  // default is used.
  EXPECT_NE(error.find("line 9 (seconds left) is not a number"), std::string::npos) << error;
}

TEST(DropFile, TextsClampedNamesKeptWhole) {
  std::string long60(60, 'N');
  Lines l = with(with(kSyncChain, 22, std::string(60, 'S')), 23,
                 std::string(39, 'O') + "  XYZ");
  l = with(with(l, 2, long60), 3, long60 + " Jr");
  odk::DropInfo d;
  std::string error;
  ASSERT_TRUE(odk::parse_drop_file(odk::DropKind::kChain, text_of(l), 0, &d, &error));
  EXPECT_EQ(d.system_name, std::string(40, 'S'));
  // The line has 39 letters, two blanks and XYZ. The cut at 40 keeps one blank at the end, and
  // dropping that leaves 39.
  EXPECT_EQ(d.sysop_name, std::string(39, 'O'));  // cut, blank dropped
  EXPECT_EQ(d.alias, long60);
  EXPECT_EQ(d.real_name, long60 + " Jr");

  // Time far beyond the 16-bit minutes field, baud beyond anything.
  l = with(with(kSyncDoor32, 9, "99999999999999999999"), 3, "9999999999999");
  ASSERT_TRUE(odk::parse_drop_file(odk::DropKind::kDoor32, text_of(l), 0, &d, &error));
  // The 20 digits do not fit in 64 bits either, so the number has to be limited while it is read,
  // not only when it is multiplied by 60.
  EXPECT_EQ(d.seconds_left, kMaxSeconds);
  // The largest signed 32-bit value, the same on systems where long has 64 bits.
  EXPECT_EQ(d.baud, 2147483647L);
}

TEST(DropFile, DoorSysPortSpeedIsTheLockedRate) {
  // Line 2 is the caller's modem speed, line 5 the rate the port is locked at.
  Lines l = with(with(kSyncDoorSys, 2, "9600"), 5, "38400");
  odk::DropInfo d;
  std::string error;
  ASSERT_TRUE(odk::parse_drop_file(odk::DropKind::kDoorSys, text_of(l), 0, &d, &error));
  EXPECT_EQ(d.baud, 38400);
  l = with(l, 5, "");
  ASSERT_TRUE(odk::parse_drop_file(odk::DropKind::kDoorSys, text_of(l), 0, &d, &error));
  EXPECT_EQ(d.baud, 9600);
}

TEST(DropFile, NulAndCtrlZEndTheText) {
  // A name line cut at a NUL; NUL padding and a DOS end-of-file mark after
  // the last line.
  Lines l = with(kSyncDoor32, 6, std::string("John\0Smith", 10));
  std::string t = text_of(l) + std::string(100, '\0') + "\x1A" + "junk\n";
  odk::DropInfo d;
  std::string error;
  ASSERT_TRUE(odk::parse_drop_file(odk::DropKind::kDoor32, t, 0, &d, &error)) << error;
  EXPECT_EQ(d.real_name, "John");
  EXPECT_EQ(d.node, 3);

  // A Ctrl-Z before the time line ends the file there.
  t = text_of(first(kSyncDoor32, 8)) + "\x1A" + "45\n1\n3\n";
  EXPECT_FALSE(odk::parse_drop_file(odk::DropKind::kDoor32, t, 0, &d, &error));
  EXPECT_EQ(error, "DOOR32.SYS: line 9 (minutes left) is missing");
}

// A text the parser must turn down, with the whole message it has to give, so a change of wording
// shows up here too.
struct Refused {
  const char* label;
  odk::DropKind kind;
  std::string text;
  const char* error;
};

TEST(DropFile, RefusesMissingOrMalformedRequiredLines) {
  using K = odk::DropKind;
  const Refused cases[] = {
      {"empty door32", K::kDoor32, "", "DOOR32.SYS: the file is empty"},
      {"blank lines only", K::kDoorSys, "\r\n \n\t\n",
       "DOOR.SYS: the file is empty"},
      {"door32 cut after line 8", K::kDoor32, text_of(first(kSyncDoor32, 8)),
       "DOOR32.SYS: line 9 (minutes left) is missing"},
      {"door32 words for minutes", K::kDoor32,
       text_of(with(kSyncDoor32, 9, "forty")),
       "DOOR32.SYS: line 9 (minutes left) is not a number"},
      {"door32 minutes with trailing text", K::kDoor32,
       text_of(with(kSyncDoor32, 9, "45 min")),
       "DOOR32.SYS: line 9 (minutes left) is not a number"},
      {"door32 no names", K::kDoor32,
       text_of(with(with(kSyncDoor32, 6, ""), 7, "  ")),
       "DOOR32.SYS: lines 6 and 7 (caller's name) are empty"},
      {"door.sys cut after line 17", K::kDoorSys,
       text_of(first(kSyncDoorSys, 17)),
       "DOOR.SYS: lines 18 and 19 (time left) are missing"},
      {"door.sys both times bad", K::kDoorSys,
       text_of(with(with(kSyncDoorSys, 18, "x"), 19, "y")),
       "DOOR.SYS: lines 18 and 19 (time left) are not numbers"},
      {"door.sys no names", K::kDoorSys,
       text_of(with(with(kSyncDoorSys, 10, ""), 36, "")),
       "DOOR.SYS: lines 10 and 36 (caller's name) are empty"},
      {"dorinfo cut after line 11", K::kDorinfo,
       text_of(first(kMysticDorinfo, 11)),
       "DORINFOx.DEF: line 12 (minutes left) is missing"},
      {"dorinfo no names", K::kDorinfo,
       text_of(with(with(kMysticDorinfo, 7, ""), 8, "")),
       "DORINFOx.DEF: lines 7 and 8 (caller's name) are empty"},
      {"chain cut after line 15", K::kChain, text_of(first(kSyncChain, 15)),
       "CHAIN.TXT: line 16 (seconds left) is missing"},
      {"chain seconds garbled", K::kChain,
       text_of(with(kSyncChain, 16, "36OO.00")),
       "CHAIN.TXT: line 16 (seconds left) is not a number"},
      {"door32 fed a DOOR.SYS", K::kDoor32, text_of(kSyncDoorSys),
       "DOOR32.SYS: line 9 (minutes left) is not a number"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.label);
    odk::DropInfo d;
    // A mark to show that a refused file leaves the caller's DropInfo as it was.
    d.real_name = "untouched";
    std::string error;
    EXPECT_FALSE(odk::parse_drop_file(c.kind, c.text, 0, &d, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(d.real_name, "untouched");
  }
}

TEST(DropFile, BinaryGarbageNeverBreaksTheReader) {
  // A fixed start makes each run build the same texts, so a failure can be repeated.
  uint32_t seed = 12345;
  // The product wraps around at 32 bits, which is well defined for unsigned numbers and part of
  // how such a generator works.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  const odk::DropKind kinds[] = {odk::DropKind::kDoor32, odk::DropKind::kDoorSys,
                            odk::DropKind::kDorinfo, odk::DropKind::kChain};
  for (int round = 0; round < 400; ++round) {
    // From 0 to 1999 bytes, so an empty text can come up as well.
    std::string t(next() % 2000, '\0');
    for (char& c : t) {
      // The upper half is used because the low bits of this kind of generator repeat after a short
      // period.
      uint32_t r = next() >> 16;
      // Plenty of line ends and digits so that some files get far.
      c = r % 5 == 0 ? '\n' : r % 5 == 1 ? static_cast<char>('0' + r % 10)
                                         : static_cast<char>(r >> 3);
    }
    for (odk::DropKind k : kinds) {
      odk::DropInfo d;
      std::string error;
      // Either answer is fine for garbage. What counts is that an accepted text gives fields
      // within their limits, and that a refused one gives a reason.
      if (odk::parse_drop_file(k, t, 7, &d, &error)) {
        EXPECT_GE(d.seconds_left, 0);
        EXPECT_LE(d.seconds_left, kMaxSeconds);
        EXPECT_LE(d.system_name.size(), 40u);
        EXPECT_LE(d.sysop_name.size(), 40u);
        EXPECT_LE(odk::drop_caller_name(d, false).size(), 35u);
        EXPECT_GE(d.screen_length, 5);
        EXPECT_LE(d.screen_length, 255);
        EXPECT_GE(d.node, 0);
      } else {
        // The reason must be a single line, even when the text it speaks of is full of line ends.
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_FALSE(error.empty());
      }
    }
  }
}

TEST(DropFile, VeryLongLinesAreKept) {
  // The 64 KiB limit belongs to reading from disk; text given to the parser directly has no such
  // limit.
  std::string name(100000, 'x');
  odk::DropInfo d;
  std::string error;
  ASSERT_TRUE(odk::parse_drop_file(odk::DropKind::kDoor32,
                              text_of(with(kSyncDoor32, 7, name)), 0, &d,
                              &error));
  EXPECT_EQ(d.alias.size(), name.size());
  // The name is cut to 35 characters only when it is asked for, while d.alias keeps all 100000.
  EXPECT_EQ(odk::drop_caller_name(d, false), std::string(35, 'x'));
}

// --- The caller's name -------------------------------------------------------

TEST(DropFile, CallerName) {
  struct Case {
    const char* real;
    const char* alias;
    bool use_real;
    std::string expect;
  };
  const std::string sixty =
      "Bartholomew Maximilian Fitzgerald-Worthington the Third Esq";
  ASSERT_EQ(sixty.size(), 59u);
  // Has to be a variable of its own: the table keeps a pointer from c_str(), which is good only as
  // long as this string lives.
  const std::string sixty1 = sixty + "x";
  // use_real says which name is preferred, and the other one steps in when that is empty; with
  // both empty the result is empty. In the last row the three words and their blanks take exactly
  // 35 characters, so the cut ends in a blank and 34 remain.
  const Case cases[] = {
      {"John Smith", "Sparky", false, "Sparky"},
      {"John Smith", "Sparky", true, "John Smith"},
      {"John Smith", "", false, "John Smith"},
      {"", "Sparky", true, "Sparky"},
      {"", "", false, ""},
      {"John Smith", sixty1.c_str(), false, sixty1.substr(0, 35)},
      // A cut that ends in a blank drops it.
      {"Bartholomew Maximilian Fitzgeralds Worthington", "", false,
       "Bartholomew Maximilian Fitzgeralds"},
  };
  for (const Case& c : cases) {
    odk::DropInfo d;
    d.real_name = c.real;
    d.alias = c.alias;
    EXPECT_EQ(odk::drop_caller_name(d, c.use_real), c.expect)
        << c.real << " / " << c.alias << " / " << c.use_real;
  }
}

// --- File names --------------------------------------------------------------

TEST(DropFile, KindAndNodeFromFileName) {
  struct Case {
    const char* name;
    bool known;
    odk::DropKind kind;
    int node;
  };
  using K = odk::DropKind;
  // One digit is the node itself, except that 0 means 10. One letter depends on its case: in
  // DORINFOa the small a continues after 0 as 11, while a capital A is hex 10. In a name that is
  // all lower case the letter's case tells nothing, and hex is used. Longer suffixes are hex, so
  // 10 is node 16 and 1F is 31; 00, which would be node 0, is refused.
  const Case cases[] = {
      {"DOOR32.SYS", true, K::kDoor32, 0},
      {"door32.sys", true, K::kDoor32, 0},
      {"Door.Sys", true, K::kDoorSys, 0},
      {"chain.txt", true, K::kChain, 0},
      {"DORINFO1.DEF", true, K::kDorinfo, 1},
      {"dorinfo1.def", true, K::kDorinfo, 1},
      {"DORINFO9.DEF", true, K::kDorinfo, 9},
      {"DORINFO0.DEF", true, K::kDorinfo, 10},    // ENiGMA node 10
      {"DORINFOa.DEF", true, K::kDorinfo, 11},    // ENiGMA node 11
      {"DORINFOc.DEF", true, K::kDorinfo, 13},
      {"DORINFOA.DEF", true, K::kDorinfo, 10},    // Synchronet hex
      {"DORINFOF.DEF", true, K::kDorinfo, 15},
      {"dorinfoa.def", true, K::kDorinfo, 10},    // Synchronet, lower case
      {"DORINFO10.DEF", true, K::kDorinfo, 16},
      {"DORINFO1F.DEF", true, K::kDorinfo, 31},
      {"DORINFO.DEF", false, K::kDoor32, 0},
      {"DORINFO!.DEF", false, K::kDoor32, 0},
      {"DORINFO00.DEF", false, K::kDoor32, 0},
      {"DORINFO12345.DEF", false, K::kDoor32, 0},
      {"DORINFO1.TXT", false, K::kDoor32, 0},
      {"DOOR32.SYS.bak", false, K::kDoor32, 0},
      {"EXITINFO.BBS", false, K::kDoor32, 0},
      {"", false, K::kDoor32, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    odk::DropKind kind = odk::DropKind::kDoor32;
    // A value no row expects, so a kind without a node in its name must really write the 0.
    int node = -5;
    // Found without odk:: because the type of `&kind` belongs to that namespace.
    EXPECT_EQ(drop_file_kind(c.name, &kind, &node), c.known);
    // For an unknown name only the return value counts; the kind and node in those rows are
    // fillers.
    if (c.known) {
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(node, c.node);
    }
  }
}

// --- Finding and reading the file -------------------------------------------

class DropDir : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return temp_.file(name); }
  void write(const std::string& name, const std::string& text) const {
    support::write_file(path(name), text);
  }
  // Must stay above dir_, which is set from it: members are initialised in the order they are
  // declared.
  support::TempDir temp_;
  std::string dir_ = temp_.path();
};

TEST_F(DropDir, SearchOrderAndLetterCase) {
  write("chain.txt", text_of(kSyncChain));
  write("dorinfo1.def", text_of(kMysticDorinfo));
  write("door.sys", text_of(kWwivDoorSys));
  write("door32.sys", text_of(kEnigmaDoor32, "\r\n"));
  // A directory with the first name searched for must be passed over in favour of the file
  // door32.sys. Where case makes no difference the two names would be the same entry, so the
  // directory could not be made.
  if (support::names_differ_by_case()) {
    ASSERT_TRUE(std::filesystem::create_directory(path("DOOR32.SYS")));  // not a file
  }

  struct Step {
    const char* remove;  // removed before this step
    odk::DropKind kind;
    const char* file;
  };
  // The order matters: each step removes the file the step before it found, which uncovers the
  // next kind in the search.
  const Step steps[] = {{nullptr, odk::DropKind::kDoor32, "door32.sys"},
                        {"door32.sys", odk::DropKind::kDoorSys, "door.sys"},
                        {"door.sys", odk::DropKind::kDorinfo, "dorinfo1.def"},
                        {"dorinfo1.def", odk::DropKind::kChain, "chain.txt"}};
  for (const Step& s : steps) {
    if (s.remove) {
      ASSERT_EQ(std::remove(path(s.remove).c_str()), 0);
    }
    // With and without a slash at the end, the reported path must be the same, so the slash may
    // not be doubled.
    for (const std::string& where : {dir_, dir_ + "/"}) {
      SCOPED_TRACE(where + " " + s.file);
      odk::DropInfo d;
      std::string error;
      ASSERT_TRUE(odk::read_drop_file(where, &d, &error)) << error;
      EXPECT_EQ(d.kind, s.kind);
      EXPECT_EQ(d.path, path(s.file));
    }
  }
  ASSERT_EQ(std::remove(path("chain.txt").c_str()), 0);
  odk::DropInfo d;
  std::string error;
  EXPECT_FALSE(odk::read_drop_file(dir_ + "/", &d, &error));
  // The message repeats the directory as the caller wrote it, slash included.
  EXPECT_EQ(error, "no drop file (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF or "
                   "CHAIN.TXT) in " + dir_ + "/");
}

TEST_F(DropDir, DorinfoChoiceAndNodeFromName) {
  write("DORINFOa.DEF", text_of(kEnigmaDorinfo, "\r\n"));
  write("DORINFO3.DEF", text_of(kSyncDorinfo));
  odk::DropInfo d;
  std::string error;
  ASSERT_TRUE(odk::read_drop_file(dir_, &d, &error)) << error;
  // The digit 3 sorts before the letter a, although the other file was written first.
  EXPECT_EQ(d.path, path("DORINFO3.DEF"));  // the lowest name
  EXPECT_EQ(d.node, 3);

  write("dorinfo1.def", text_of(kWwivDorinfo, "\r\n"));
  ASSERT_TRUE(odk::read_drop_file(dir_, &d, &error)) << error;
  // By plain byte order the small letters would put this name last, so it wins by the rule for
  // DORINFO1, in any letter case.
  EXPECT_EQ(d.path, path("dorinfo1.def"));  // DORINFO1 before all others
  EXPECT_EQ(d.node, 1);

  // Naming a file directly skips the choice among several, and the node still comes from its name.
  ASSERT_TRUE(odk::read_drop_file(path("DORINFOa.DEF"), &d, &error)) << error;
  EXPECT_EQ(d.node, 11);
  EXPECT_EQ(d.real_name, "Fred");
}

TEST_F(DropDir, PathOfTheFileItself) {
  write("door32.sys", text_of(kSyncDoor32));
  // The contents are those of a good DOOR32.SYS, so the refusal below can only come from the name.
  write("notes.txt", text_of(kSyncDoor32));
  odk::DropInfo d;
  std::string error;
  ASSERT_TRUE(odk::read_drop_file(path("door32.sys"), &d, &error)) << error;
  EXPECT_EQ(d.path, path("door32.sys"));
  EXPECT_EQ(d.alias, "Sparky");

  // Named in another letter case than the BBS wrote it.
  ASSERT_TRUE(odk::read_drop_file(path("DOOR32.SYS"), &d, &error)) << error;
  // The path reported is the name as it stands on disk, not as the caller typed it.
  EXPECT_EQ(d.path, path("door32.sys"));

  EXPECT_FALSE(odk::read_drop_file(path("notes.txt"), &d, &error));
  EXPECT_EQ(error, "drop file " + path("notes.txt") +
                       ": not a drop file name we know (DOOR32.SYS, DOOR.SYS, "
                       "DORINFOx.DEF or CHAIN.TXT)");

  // The door32.sys beside it is no substitute: a file asked for by name is the only one
  // considered.
  EXPECT_FALSE(odk::read_drop_file(path("DOOR.SYS"), &d, &error));
  EXPECT_EQ(error, "drop file " + path("DOOR.SYS") +
                       ": No such file or directory");
}

TEST_F(DropDir, CurrentDirectoryWhenEmpty) {
  write("DOOR.SYS", text_of(kEnigmaDoorSys, "\r\n"));
  // The current directory belongs to the whole process, so it is kept here and put back for the
  // tests that follow.
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  odk::DropInfo d;
  std::string error;
  bool ok = odk::read_drop_file("", &d, &error);
  ASSERT_EQ(std::remove("DOOR.SYS"), 0);
  odk::DropInfo none;
  std::string none_error;
  bool none_ok = odk::read_drop_file("", &none, &none_error);
  // The results of both reads wait in variables until the old directory is back, because a failed
  // ASSERT returns from the test at once.
  std::filesystem::current_path(old);
  ASSERT_TRUE(ok) << error;
  // No directory is put in front when none was given.
  EXPECT_EQ(d.path, "DOOR.SYS");
  EXPECT_EQ(d.alias, "Fred");
  EXPECT_FALSE(none_ok);
  EXPECT_EQ(none_error, "no drop file (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF or "
                        "CHAIN.TXT) in the current directory");
}

TEST_F(DropDir, MissingOrUnusable) {
  odk::DropInfo d;
  std::string error;
  EXPECT_FALSE(odk::read_drop_file(path("nowhere"), &d, &error));
  EXPECT_EQ(error, "drop file " + path("nowhere") + ": No such file or directory");
  // A slash at the end does not turn this into "no drop file": a directory that is not there gets
  // the same reason as a missing file.
  EXPECT_FALSE(odk::read_drop_file(path("nowhere/"), &d, &error));
  EXPECT_EQ(error, "drop file " + path("nowhere/") + ": No such file or directory");

  // A directory by a drop file's name, a FIFO by one (must not hang).
  ASSERT_TRUE(std::filesystem::create_directory(path("CHAIN.TXT")));
  // Only the refusal is checked here, not the wording.
  EXPECT_FALSE(odk::read_drop_file(path("CHAIN.TXT") , &d, &error));
  // Opening a FIFO for reading normally waits until someone writes to it, so the reader has to
  // notice what it is without such a wait.
  if (support::has_fifos()) {
    ASSERT_EQ(support::make_fifo(path("door.sys")), "");
    EXPECT_FALSE(odk::read_drop_file(path("door.sys"), &d, &error));
    EXPECT_EQ(error, "drop file " + path("door.sys") + ": not a regular file");
  }

  // A malformed file names itself in the reason.
  write("door32.sys", text_of(first(kSyncDoor32, 8)));
  // DOOR32.SYS comes first in the search, and its fault ends it: the reader does not go on to
  // another kind.
  EXPECT_FALSE(odk::read_drop_file(dir_, &d, &error));
  // The path takes the place of the "DOOR32.SYS" that parse_drop_file puts in front of the same
  // reason.
  EXPECT_EQ(error, "drop file " + path("door32.sys") +
                       ": line 9 (minutes left) is missing");
}

TEST_F(DropDir, HugeFileReadsOnlyItsStart) {
  std::string t = text_of(kSyncDoor32, "\r\n");
  t += std::string(1 << 20, 'z');  // a megabyte of trailing junk
  write("DOOR32.SYS", t);
  odk::DropInfo d;
  std::string error;
  ASSERT_TRUE(odk::read_drop_file(dir_, &d, &error)) << error;
  // All eleven lines lie at the start, so cutting off the junk behind them loses nothing.
  EXPECT_EQ(d.node, 3);

  // A line that runs past the first 64 KiB keeps the time line from being
  // reached: the reason names that line, the real problem.
  struct Case {
    int line;
    std::size_t length;
  } cases[] = {{7, 70 * 1024}, {6, 64 * 1024}, {4, 1 << 20}};
  for (const Case& c : cases) {
    Lines l = with(kSyncDoor32, c.line, std::string(c.length, 'a'));
    write("DOOR32.SYS", text_of(l));
    EXPECT_FALSE(odk::read_drop_file(dir_, &d, &error));
    EXPECT_EQ(error, "drop file " + path("DOOR32.SYS") + ": line " + std::to_string(c.line) +
                         " runs past the first 64 KiB, the most read of a drop file; no drop "
                         "file line is that long");
  }
  // A long name that ends within the 64 KiB is read as any other.
  Lines l = with(kSyncDoor32, 7, std::string(60 * 1024, 'a'));
  write("DOOR32.SYS", text_of(l) + std::string(1 << 16, 'z'));
  EXPECT_TRUE(odk::read_drop_file(dir_, &d, &error)) << error;
}

}  // namespace
