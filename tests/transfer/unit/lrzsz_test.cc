// What dsz makes of lrzsz: the command lines it runs, the reason it reads
// from a program's standard error and from its end.

#include "transfer/lrzsz.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/lrzsz_process.h"

namespace {

using dsz::Direction;
using dsz::LineTraits;
using dsz::Protocol;

// The separator goes in only once `s` has text, so there is no leading space. An argument with a
// space inside would look like two, which is why the names in the cases have none.
std::string joined(const std::vector<std::string>& argv) {
  std::string s;
  for (const std::string& a : argv) s += (s.empty() ? "" : " ") + a;
  return s;
}

TEST(LrzszCommand, EscapesWhereTheLineMayChangeBytesAndNeverTakesANameAsAnOption) {
  // The traits are given in the order telnet, hosted.
  const LineTraits kRaw{false, false}, kTelnet{true, false}, kHosted{false, true};
  struct Case {
    Direction direction;
    Protocol protocol;
    LineTraits line;
    std::string file;
    std::string argv;
  };
  // A bare name gets ./ in front, so -rf becomes ./-rf and cannot be read as options; an absolute
  // path already starts with a slash and stays as it is. The ZModem and YModem receivers get no
  // name because the sender supplies it. XModem carries no name, so rx is told to write to
  // "incoming". The -e option appears only in ZModem rows, for a hosted send and a telnet receive.
  const Case cases[] = {
      {Direction::kSend, Protocol::kZModem, kRaw, "A.ZIP", "sz -q -b ./A.ZIP"},
      {Direction::kSend, Protocol::kZModem, kHosted, "A.ZIP", "sz -q -b -e ./A.ZIP"},
      {Direction::kSend, Protocol::kZModem, kTelnet, "-rf", "sz -q -b ./-rf"},
      {Direction::kSend, Protocol::kYModem, kHosted, "/srv/A.ZIP", "sb -q -k /srv/A.ZIP"},
      {Direction::kSend, Protocol::kXModem, kRaw, "A.ZIP", "sx -q ./A.ZIP"},
      {Direction::kReceive, Protocol::kZModem, kRaw, "A.ZIP", "rz -q -E"},
      {Direction::kReceive, Protocol::kZModem, kTelnet, "A.ZIP", "rz -q -E -e"},
      {Direction::kReceive, Protocol::kYModem, kTelnet, "A.ZIP", "rb -q -E"},
      {Direction::kReceive, Protocol::kXModem, kRaw, "A.ZIP", "rx -q -c incoming"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(joined(dsz::lrzsz_command(c.direction, c.protocol, c.line, c.file)), c.argv);
  }
  // This is the XModem receive without -c, which asks the sender for a simple checksum in place of
  // a CRC.
  EXPECT_EQ(joined(dsz::xmodem_checksum_command()), "rx -q incoming");
}

std::string tail_of(const std::string& stderr_bytes, std::size_t piece) {
  dsz::LrzszLog log;
  for (std::size_t at = 0; at < stderr_bytes.size(); at += piece) {
    log.add(stderr_bytes.data() + at, std::min(piece, stderr_bytes.size() - at));
  }
  return log.tail();
}

TEST(LrzszLog, KeepsTheLastTwoMeaningfulLinesInPrintableAscii) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string tail;
  };
  // A line counts even when no newline ends it, and spaces at its ends are dropped. A tab becomes
  // a space, while ESC and 0xFF each become a question mark; the rest of the escape sequence is
  // printable and stays, giving "a b?[2Jc?". Chatter and blank lines take no place among the two
  // lines kept.
  const Case cases[] = {
      {"nothing", "", ""},
      {"one line, unended", "  rz: garbage count exceeded  ", "rz: garbage count exceeded"},
      {"the last two of three", "one\r\ntwo\nthree\n", "two; three"},
      {"blank lines pass", "one\n\n   \ntwo\n", "one; two"},
      {"XModem chatter passes", "Give your local XMODEM receive command now.\nBad block\n"
                                "Transfer incomplete\n", "Bad block"},
      {"control bytes and tabs", "a\tb\x1b[2Jc\xff\n", "a b?[2Jc?"},
      {"a line is cut at 160", std::string(300, 'x') + "\n", std::string(160, 'x')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tail_of(c.bytes, 1000), c.tail) << c.what;
    // Feeding single bytes proves that an unfinished line, and the split between CR and LF, carry
    // over from one add() to the next.
    EXPECT_EQ(tail_of(c.bytes, 1), c.tail) << c.what << ", byte by byte";
  }
}

TEST(LrzszLog, SeesASkippedFileThoughLaterLinesFollow) {
  struct Case {
    std::string bytes;
    bool skipped;
  };
  // In the second row y and z have pushed the skip line out of the two-line tail, so the log must
  // note a skip when it passes. The word alone is not enough: both rows that count have a colon
  // after it.
  const Case cases[] = {
      {"A.ZIP: skipped: already exists\n", true},
      {"x\r\nskipped: A.ZIP\ny\nz\n", true},
      {"Transfer complete\n", false},
      {"skipped\n", false},
  };
  for (const Case& c : cases) {
    dsz::LrzszLog log;
    log.add(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(log.skipped(), c.skipped) << c.bytes;
  }
}

TEST(LrzszEnd, SaysWhyAProgramDidNotEndCleanly) {
  dsz::LrzszLog with_line;
  with_line.add("Bad CRC\n", 8);
  const dsz::LrzszLog silent;
  struct Case {
    int wait_status;
    const dsz::LrzszLog* log;
    std::string reason;
  };
  // W_EXITCODE takes the exit status, then the signal. An exit status of 143 is 128 + 15, the
  // shell's way of reporting signal 15, so it reads as "stopped on"; a real death by signal reads
  // as "was killed by". A clean end gives no reason even when the log holds a line.
  const Case cases[] = {
      {W_EXITCODE(0, 0), &with_line, ""},
      {W_EXITCODE(1, 0), &silent, "rz failed (exit status 1)"},
      {W_EXITCODE(1, 0), &with_line, "rz failed (exit status 1): Bad CRC"},
      {W_EXITCODE(127, 0), &silent, "rz refused the file name the sender gave"},
      {W_EXITCODE(128 + 15, 0), &silent, "rz stopped on signal 15"},
      {W_EXITCODE(0, 9), &with_line, "rz was killed by signal 9: Bad CRC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dsz::describe_end("rz", c.wait_status, *c.log), c.reason);
  }
}

}  // namespace
