// A caller's character set found without a flag: the door asks the
// caller's terminal where the cursor stands after a character that is one
// column wide in UTF-8 and two in CP437.  Terminals of each kind are
// modelled here: one that shows UTF-8, one that shows CP437, one that never
// answers, one that answers too late, and a UTF-8 one behind a host that
// recodes the door's CP437 for it.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "tests/support/ansi.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using support::Caller;
using support::Options;
using support::TempDir;

const char kQuery[] = "\x1b[6n";
// The corner of the main menu's box: CP437 0xDA, "┌" in UTF-8.
const char kCornerCp437[] = "\xDA";
const char kCornerUtf8[] = "\xE2\x94\x8C";

// CP437 bytes 0x80-0xFF as a host that recodes them sends them on.
std::string cp437_to_utf8(const std::string& in) {
  static const char* const kHigh[128] = {
      "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
      "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
      "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
      "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
      "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
      "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
      "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
      "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " "};
  std::string out;
  for (unsigned char c : in) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else out += kHigh[c - 0x80];
  }
  return out;
}

// A caller's terminal: one row of cells and a cursor, enough to answer
// where the cursor is and to show what the probe left behind.
struct Terminal {
  explicit Terminal(bool is_utf8) : utf8(is_utf8) {}

  // Shows `bytes`; stops at a clear-screen, true when it came.
  bool show(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
        if (bytes.compare(i, end + 1 - i, "\x1b[2J") == 0) return true;
        i = end;
      } else if (c == '\r') {
        column = 1;
      } else if (c >= 0x20 && !(utf8 && (c & 0xC0) == 0x80)) {
        cells[column++] = bytes[i];  // a UTF-8 terminal: one cell a character
      }
    }
    return false;
  }
  std::string answer() const { return "\x1b[1;" + std::to_string(column) + "R"; }

  bool utf8;
  int column = 1;
  std::map<int, char> cells;
};

struct Model {
  const char* name;
  bool utf8_terminal;   // the caller's terminal shows UTF-8
  bool recoding_host;   // the host recodes the door's CP437 into UTF-8
  int answer_after_ms;  // -1: never answers
  std::vector<std::string> args;
  bool asked;           // the door asks at all
  bool door_sends_utf8;
  bool wwiv = false;    // WWIV's raw telnet socket rather than Synchronet's relay
};

// A session for an ANSI caller under Synchronet's relay socket or on
// WWIV's raw telnet socket.
struct Visit {
  explicit Visit(const Model& m) : terminal(m.utf8_terminal) {
    support::write_file(dir.file("VNXCFG.DAT"), support::default_config());
    support::write_file(dir.file("DOOR32.SYS"),
                        m.wwiv ? support::door32(0, 3, "JANE", 3600, 1)
                               : support::door32(2, 3, "Jane Caller", 60, 1));
    Options o;
    o.terminal = support::Terminal::kSilent;  // the model answers, or not, below
    o.env = {m.wwiv ? "WWIV_INSTANCE=1" : "SBBSNODE=" + dir.path() + "/"};
    std::vector<std::string> args = {dir.path()};
    if (m.wwiv) args.insert(args.end(), {"-socket", "3"});
    args.insert(args.end(), m.args.begin(), m.args.end());
    door = std::make_unique<Caller>(support::program("vnx"), args, dir.path(), o);
  }
  TempDir dir;
  Terminal terminal;
  std::unique_ptr<Caller> door;
};

const Model kModels[] = {
    {"UTF-8 terminal", true, false, 0, {}, true, true},
    {"UTF-8 terminal on WWIV's telnet socket", true, false, 0, {}, true, true, true},
    {"CP437 terminal on WWIV's telnet socket", false, false, 0, {}, true, false, true},
    {"CP437 terminal", false, false, 0, {}, true, false},
    {"terminal that never answers", true, false, -1, {}, true, false},
    {"UTF-8 terminal answering too late", true, false, 1500, {}, true, false},
    {"UTF-8 terminal behind a host that recodes CP437", true, true, 0, {}, true, false},
    {"-cp437 given for a UTF-8 terminal", true, false, 0, {"-cp437"}, false, false},
    {"-utf8 given for a UTF-8 terminal", true, false, 0, {"-utf8"}, false, true},
};

TEST(CharsetProbe, EachKindOfTerminalGetsWhatItShows) {
  for (const Model& m : kModels) {
    SCOPED_TRACE(m.name);
    Visit v(m);
    Caller& door = *v.door;
    long long start = monotonic_ms();
    ASSERT_TRUE(m.asked ? door.expect(kQuery, 5000) : door.expect("Press Any Key"));
    if (m.asked) {
      std::string shown = door.output().substr(0, door.output().find(kQuery));
      v.terminal.show(m.recoding_host ? cp437_to_utf8(shown) : shown);
      if (m.answer_after_ms >= 0) {
        door.drain(m.answer_after_ms);
        door.send(v.terminal.answer());
      }
      ASSERT_TRUE(door.expect("Press Any Key"));
      EXPECT_LT(monotonic_ms() - start, m.answer_after_ms > 0 ? 4000 : 2500)
          << "the door waits a second at most";
      // What the probe drew is gone by the time the screen is cleared.
      std::string rest = door.output().substr(door.output().find(kQuery) + 4);
      ASSERT_TRUE(v.terminal.show(m.recoding_host ? cp437_to_utf8(rest) : rest));
      for (const auto& cell : v.terminal.cells) EXPECT_EQ(cell.second, ' ') << cell.first;
    } else {
      EXPECT_EQ(door.output().find(kQuery), std::string::npos);
    }
    // The answer is no key: the door still waits at its prompt.
    EXPECT_EQ(support::strip_ansi(door.drain(300)).find("Reading Databases"),
              std::string::npos);
    door.send(" ");
    ASSERT_TRUE(door.expect("Press any key to continue..."));
    door.send(" ");
    ASSERT_TRUE(door.expect("Command"));
    const std::string& out = door.output();
    EXPECT_EQ(out.find(kCornerUtf8) != std::string::npos, m.door_sends_utf8);
    EXPECT_EQ(out.find(kCornerCp437) != std::string::npos, !m.door_sends_utf8);
    door.send("g");
    EXPECT_EQ(door.wait_exit(), 10);
  }
}

TEST(CharsetProbe, KeysTypedBeforeTheAnswerAreKeptInOrder) {
  Model m = kModels[0];
  Visit v(m);
  Caller& door = *v.door;
  ASSERT_TRUE(door.expect(kQuery, 5000));
  v.terminal.show(door.output());
  door.send(" " + v.terminal.answer());  // the key for "Press Any Key", then the answer
  ASSERT_TRUE(door.expect("Press any key to continue..."));
  door.send(" g");
  EXPECT_EQ(door.wait_exit(), 10);
  EXPECT_NE(door.output().find(kCornerUtf8), std::string::npos);
}

TEST(CharsetProbe, PlainCallersAreNotAsked) {
  TempDir dir;
  support::write_file(dir.file("VNXCFG.DAT"), support::default_config());
  support::write_file(dir.file("DOOR32.SYS"), support::door32(2, 3, "Jane Caller", 60, 0));
  Caller door(support::program("vnx"), {dir.path()}, dir.path());
  ASSERT_TRUE(door.expect("Press Any Key"));
  EXPECT_EQ(door.output().find(kQuery), std::string::npos);
  door.send(" ");
  ASSERT_TRUE(door.expect("Press any key to continue..."));
  door.send(" g");
  EXPECT_EQ(door.wait_exit(), 10);
}

}  // namespace
