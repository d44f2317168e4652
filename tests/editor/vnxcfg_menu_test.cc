// vnxcfg's menu: what it shows, in which colours, and how each command
// reads and stores its value.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <functional>

#include "tests/editor/editor_session.h"

namespace {

using editor_test::bytes_of;
using editor_test::record_of;
using editor_test::run_piped;
using editor_test::run_pty;
using editor_test::Step;
using support::TempDir;

// Counts repetitions, not bytes: the three-byte UTF-8 rule character taken 28 times gives 84
// bytes. An n of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// The menu for the default values, its rule line as given.
std::string default_menu(const std::string& rule_char) {
  // The breaks are \n\r in that order, and the text stops right after the prompt's colon. That
  // lets the tests append the echoed key and whatever follows, and compare the result byte for
  // byte.
  return "\n\r\n\r VNX v1.00 Configuration."
         "\n\r " + repeat(rule_char, 28) +
         "\n\r A] Total Entrys Allowed  : 10"
         "\n\r B] SysOp Pageing Length  : 10"
         "\n\r C] Exit VNX.. ANS/ASC/RIP: VNXOFF"
         "\n\r D] Help File  ANS/ASC/RIP: VNXHLP"
         "\n\r E] File Header Color     : 9"
         "\n\r 1] File Name Color       : 1"
         "\n\r 2] File Size Color       : 4"
         "\n\r 3] File Desc. Color      : 15"
         "\n\r 4] File OFFLINE Color    : 11"
         "\n\r 5] Communications IRQ    : 3"
         "\n\r 6] Sysop Chat Text Color : 15"
         "\n\r 7] User Chat Text Color  : 11"
         "\n\r Q] Quit Without Saving"
         "\n\r S] Quit And Save Config"
         "\n\r\n\r Enter Command >:";
}

// Begins with its own line breaks because the echoed key stands directly before it, with no line
// end in between.
const char kQuitText[] = "\n\r\n\r Exiting VNX Configuration, Not Saveing...\n\r";

// A directory holding the default VNXCFG.DAT.
struct DefaultsDir {
  // dir is constructed before this body runs, although it is declared further down, so there is a
  // directory to write into.
  DefaultsDir() { support::write_file(dir.file("VNXCFG.DAT"), support::default_config()); }
  // Reads the disk anew at each call, so the tests call it once the editor has ended.
  std::string file() const { return support::read_file(dir.file("VNXCFG.DAT")); }
  TempDir dir;
};

// Searches backwards for the title, so the result shows the values after the latest edit and runs
// on to the end of the output. Without any menu it is empty, and a find on it then fails the test
// instead of matching earlier text.
std::string last_menu(const std::string& text) {
  std::size_t at = text.rfind("VNX v1.00 Configuration.");
  return at == std::string::npos ? "" : text.substr(at);
}

TEST(EditorMenu, PlainThroughAPipeWithTheRuleInTheConsolesCharacterSet) {
  struct {
    const char* locale;
    std::string rule_char;
  } cases[] = {{"LC_ALL=C", "\xC4"}, {"LC_ALL=C.UTF-8", "\xE2\x94\x80"}};
  // The locale is handed to the editor in its environment. Under LC_ALL=C the rule is the single
  // byte C4, under C.UTF-8 the three bytes E2 94 80; the rest of the menu is the same in both.
  for (const auto& c : cases) {
    DefaultsDir d;
    std::string out;
    EXPECT_EQ(run_piped(d.dir, "Q", &out, {c.locale}), 0);
    EXPECT_EQ(out, default_menu(c.rule_char) + "Q" + kQuitText) << c.locale;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "no colour codes off a terminal";
  }
}

// Pty output split into characters with the PC colour each was shown in.
struct ColouredText {
  // Runs parallel to colour, one entry for each byte, so a three-byte rule character takes three
  // entries.
  std::string text;
  std::vector<int> colour;  // -1 before any colour was set

  explicit ColouredText(const std::string& raw) {
    // Red and blue trade places between the two numberings, as do the mixtures holding just one of
    // them: ESC[31m gives 4, ESC[33m gives 6, while 0, 2, 5 and 7 stay as they are.
    static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI colour number to PC
    // Kept across sequences, since one that sets only the foreground leaves brightness, background
    // and blink as they were. current stays -1 until the first sequence ending in m.
    int fg = 7, bg = 0, bright = 0, blink = 0, current = -1;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
        std::size_t end = raw.find_first_of("ABCDEFGHJKSTfhlmnsu", i + 2);
        // A sequence cut off by the end of the output has no text after it, so the parse stops
        // there.
        if (end == std::string::npos) break;
        if (raw[end] == 'm') {
          std::string params = raw.substr(i + 2, end - i - 2);
          std::size_t p = 0;
          // Runs up to and including the end of params, so that an empty list still makes one
          // pass: ESC[m reads as 0 and resets. With "1;33" the first pass sets bright and the
          // second sets fg to 6, which makes colour 14.
          while (p <= params.size()) {
            std::size_t q = params.find(';', p);
            if (q == std::string::npos) q = params.size();
            int n = q > p ? std::stoi(params.substr(p, q - p)) : 0;
            if (n == 0) fg = 7, bg = 0, bright = 0, blink = 0;
            if (n == 1) bright = 1;
            if (n == 5) blink = 1;
            if (n >= 30 && n <= 37) fg = kPc[n - 30];
            if (n >= 40 && n <= 47) bg = kPc[n - 40];
            p = q + 1;
          }
          // Packs a PC attribute byte: foreground in bits 0 to 2, bright in bit 3, background in
          // bits 4 to 6, blink in bit 7. Bright white on black is 7 | 8, or 15.
          current = fg | (bright << 3) | (bg << 4) | (blink << 7);
        }
        // Leaves i on the final byte; the loop's own increment then steps to the text behind it.
        i = end;
        continue;
      }
      text += raw[i];
      colour.push_back(current);
    }
  }

  // The colour `needle` is shown in, found at or after `from`: -2 when it
  // is not there, -3 when its characters differ in colour.
  int colour_of(const std::string& needle, std::size_t from = 0) const {
    // Takes the first match only, so without a `from` it looks at the first menu that holds the
    // text. The answer can also be -1, for text shown before any colour was set.
    std::size_t at = text.find(needle, from);
    if (at == std::string::npos) return -2;
    for (std::size_t i = at; i < at + needle.size(); ++i)
      if (colour[i] != colour[at]) return -3;
    return colour[at];
  }
};

TEST(EditorMenu, ColoursOnATerminal) {
  DefaultsDir d;
  std::string out;
  // The edits at A and 3 are there to bring up two value prompts, whose colours are checked below.
  // The item checks still see the default values, because they find the first menu, drawn before
  // either edit.
  ASSERT_EQ(run_pty(d.dir, {{"Enter Command >:", "A"}, {"Entrys:", "5\r"},
                            {"Enter Command >:", "3"}, {"Desc. Color:", "7\r"},
                            {"Enter Command >:", "q"}},
                    &out),
            0);
  ColouredText shown(out);
  EXPECT_EQ(shown.colour_of("VNX v1.00 Configuration."), 15);
  EXPECT_EQ(shown.colour_of(repeat("\xE2\x94\x80", 28)), 11);
  struct {
    const char* label;
    const char* value;
  } items[] = {{"A] Total Entrys Allowed  : ", "10"}, {"C] Exit VNX.. ANS/ASC/RIP: ", "VNXOFF"},
               {"D] Help File  ANS/ASC/RIP: ", "VNXHLP"}, {"4] File OFFLINE Color    : ", "11"},
               {"6] Sysop Chat Text Color : ", "15"}, {"7] User Chat Text Color  : ", "11"}};
  for (const auto& item : items) {
    EXPECT_EQ(shown.colour_of(item.label), 9) << item.label;
    // Starts the search for the value right behind its label. A plain search for "10" or "11"
    // could land on another item that shows the same number.
    std::size_t at = shown.text.find(item.label) + std::string(item.label).size();
    EXPECT_EQ(shown.colour_of(item.value, at), 14) << item.label;
  }
  EXPECT_EQ(shown.colour_of("Q] Quit Without Saving"), 9);
  EXPECT_EQ(shown.colour_of("S] Quit And Save Config"), 9);
  EXPECT_EQ(shown.colour_of("Enter Command >:"), 15);
  EXPECT_EQ(shown.colour_of("Enter New Total Entrys:"), 10);
  // Prompt 3 keeps the colour of what came before it: the menu's white.
  EXPECT_EQ(shown.colour_of("Filelist Desc. Color:"), 15);
  EXPECT_EQ(shown.colour_of("Exiting VNX Configuration, Not Saveing..."), 7);
  // The reset sequence is four bytes long and has to be the very last thing sent.
  EXPECT_EQ(out.substr(out.size() - 4), "\x1b[0m") << "the terminal's colours are put back";
  // With the colours taken out, the menu must be the same text as through a pipe, followed by the
  // echoed key.
  EXPECT_NE(editor_test::plain_pty_text(out).find(default_menu("\xE2\x94\x80") + "A"),
            std::string::npos);
}

TEST(EditorMenu, RuleIsTheCp437ByteOnAConsoleThatIsNotUtf8) {
  DefaultsDir d;
  std::string out;
  // The link is a terminal here as well, so it is the locale that decides which rule character is
  // sent.
  ASSERT_EQ(run_pty(d.dir, {{"Enter Command >:", "Q"}}, &out, {"LC_ALL=C"}), 0);
  EXPECT_NE(out.find(" " + repeat("\xC4", 28)), std::string::npos);
}

// One command typed at the menu and its value at the prompt.
struct Edit {
  // Typed in either case where it is a letter; edits() holds both forms for A to E.
  char key;
  const char* value;
  // Makes the same edit on a record in memory, which gives the bytes the saved file must have.
  std::function<void(ConfigRecord*)> change;
  const char* menu_shows;  // the item as the next menu shows it
};

// The cases cover limits as well as plain values. A brings 99 down to 15 but keeps -3, whereas B
// stores 1234 as it is. Items 5, 6 and 7 are read and shown in hexadecimal: "15" is stored as
// 0x15, which is 21, and "2ff" keeps its low byte, 0xFF. A name may have twelve characters and
// ends at the first blank.
std::vector<Edit> edits() {
  // Some of the expected items end in \n because a search for the bare text would also accept a
  // longer value: "H" alone would match "HELP", and "0" would match "0c".
  return {
      {'A', "99", [](ConfigRecord* c) { c->Entries.set(15); }, "A] Total Entrys Allowed  : 15"},
      {'A', "-3", [](ConfigRecord* c) { c->Entries.set(-3); }, "A] Total Entrys Allowed  : -3"},
      {'a', "15", [](ConfigRecord* c) { c->Entries.set(15); }, "A] Total Entrys Allowed  : 15"},
      {'B', "1234", [](ConfigRecord* c) { c->PageLength.set(1234); }, "B] SysOp Pageing Length  : 1234"},
      {'b', "-3", [](ConfigRecord* c) { c->PageLength.set(-3); }, "B] SysOp Pageing Length  : -3"},
      {'C', "NEWOFF",
       [](ConfigRecord* c) { set_field_text(c->ExitFile, sizeof c->ExitFile, "NEWOFF"); },
       "C] Exit VNX.. ANS/ASC/RIP: NEWOFF"},
      {'c', "ABCDEFGHIJKL and more",
       [](ConfigRecord* c) { set_field_text(c->ExitFile, sizeof c->ExitFile, "ABCDEFGHIJKL"); },
       "C] Exit VNX.. ANS/ASC/RIP: ABCDEFGHIJKL\n"},
      {'D', "MYHELP",
       [](ConfigRecord* c) { set_field_text(c->HelpFile, sizeof c->HelpFile, "MYHELP"); },
       "D] Help File  ANS/ASC/RIP: MYHELP"},
      {'d', "H", [](ConfigRecord* c) { set_field_text(c->HelpFile, sizeof c->HelpFile, "H"); },
       "D] Help File  ANS/ASC/RIP: H\n"},
      {'E', "14", [](ConfigRecord* c) { c->HeaderColour.set(14); }, "E] File Header Color     : 14"},
      {'e', "-1", [](ConfigRecord* c) { c->HeaderColour.set(-1); }, "E] File Header Color     : -1"},
      {'1', "2", [](ConfigRecord* c) { c->NameColour.set(2); }, "1] File Name Color       : 2"},
      {'2', "3", [](ConfigRecord* c) { c->SizeColour.set(3); }, "2] File Size Color       : 3"},
      {'3', "5", [](ConfigRecord* c) { c->DescColour.set(5); }, "3] File Desc. Color      : 5"},
      {'4', "300", [](ConfigRecord* c) { c->OfflineColour.set(300); }, "4] File OFFLINE Color    : 300"},
      {'5', "a", [](ConfigRecord* c) { c->Irq = 10; }, "5] Communications IRQ    : a\n"},
      {'5', "0", [](ConfigRecord* c) { c->Irq = 0; }, "5] Communications IRQ    : 0\n"},
      {'6', "15", [](ConfigRecord* c) { c->SysopChatColour = 0x15; }, "6] Sysop Chat Text Color : 15\n"},
      {'6', "0x0C", [](ConfigRecord* c) { c->SysopChatColour = 0x0C; }, "6] Sysop Chat Text Color : c\n"},
      {'7', "1F", [](ConfigRecord* c) { c->UserChatColour = 0x1F; }, "7] User Chat Text Color  : 1f\n"},
      {'7', "2ff", [](ConfigRecord* c) { c->UserChatColour = 0xFF; }, "7] User Chat Text Color  : ff\n"},
  };
}

// Starts from the default bytes, so comparing the result with the saved file also shows that no
// other field was touched.
std::string with_edit(const Edit& e) {
  ConfigRecord c = record_of(support::default_config());
  e.change(&c);
  return bytes_of(c);
}

std::string label_of(const Edit& e) { return std::string(1, e.key) + " " + e.value; }

TEST(EditorCommands, EachStoresItsValueThroughAPipe) {
  for (const Edit& e : edits()) {
    DefaultsDir d;
    std::string out;
    // For the first case the whole input is "A99\nS": key, value, line end and the save, with
    // nothing waiting for a prompt.
    EXPECT_EQ(run_piped(d.dir, std::string(1, e.key) + e.value + "\nS", &out), 0) << label_of(e);
    EXPECT_EQ(d.file(), with_edit(e)) << label_of(e);
    // The leading \n\r and blank tie the match to the start of a menu line.
    EXPECT_NE(last_menu(out).find(std::string("\n\r ") + e.menu_shows), std::string::npos)
        << label_of(e) << "\n" << last_menu(out);
  }
}

TEST(EditorCommands, EachStoresItsValueThroughAPty) {
  for (const Edit& e : edits()) {
    DefaultsDir d;
    std::string out;
    // Here the value ends in \r, which is what the Enter key sends on a terminal. A lone colon
    // serves for all commands, since each value prompt ends in one.
    EXPECT_EQ(run_pty(d.dir, {{"Enter Command >:", std::string(1, e.key)},
                              {":", std::string(e.value) + "\r"},
                              {"Enter Command >:", "S"}},
                      &out),
              0)
        << label_of(e);
    EXPECT_EQ(d.file(), with_edit(e)) << label_of(e);
    EXPECT_NE(last_menu(editor_test::plain_pty_text(out)).find(std::string("\n\r ") + e.menu_shows),
              std::string::npos)
        << label_of(e);
  }
}

// The prompts differ in the order of their opening line breaks, some \n\n\r\r and others \n\r\n\r,
// and the comparison keeps that difference. The value 1 is accepted at each of them, as a number
// or as a name.
TEST(EditorCommands, PromptsAreGivenAsTheyAre) {
  struct {
    char key;
    const char* prompt;
  } prompts[] = {
      {'A', "\n\n\r\r Enter New Total Entrys:"},
      {'B', "\n\n\r\r Enter New Page Length:"},
      {'C', "\n\r\n\r Enter New Exit ANS/ASC/AVT/RIP (No Ext.):"},
      {'D', "\n\r\n\r Enter New Help ANS/ASC/AVT/RIP (No Ext.):"},
      {'E', "\n\n\r\r Filelist Header Color:"},
      {'1', "\n\n\r\r Filelist Filename Color:"},
      {'2', "\n\n\r\r Filelist FileSize Color:"},
      {'3', "\n\n\r\r Filelist Desc. Color:"},
      {'4', "\n\r\n\r Filelist OFFLINE/SIZE Color:"},
      {'5', "\n\r\n\r Enter New COM IRQ :"},
      {'6', "\n\r\n\r Enter New Sysop Chat Color (1-15):"},
      {'7', "\n\r\n\r Enter New User Chat Color (1-15):"},
  };
  for (const auto& p : prompts) {
    DefaultsDir d;
    std::string out;
    // The key is echoed, then the prompt, then the typed line as a terminal shows it.
    EXPECT_EQ(run_piped(d.dir, std::string(1, p.key) + "1\nQ", &out), 0);
    // The first \n after the 1 ends the typed line, and \n\r\n\r opens the next menu. An accepted
    // value therefore brings no message of its own.
    EXPECT_NE(out.find(std::string(">:") + p.key + p.prompt + "1\n\n\r\n\r VNX v1.00"),
              std::string::npos)
        << p.key;
  }
}

// Typed input and what is stored from it, starting from the defaults.
struct InputCase {
  const char* what;
  const char* input;
  std::function<void(ConfigRecord*)> change;
};

// Each input ends in S, so the saved file shows both which values were taken and that the key
// after a value was read as a command. One stray character taken for a key would end the editor
// unsaved and leave the defaults in the file.
TEST(EditorInput, ValuesAndTheLinesAroundThem) {
  const InputCase cases[] = {
      {"Enter and blanks before a value are skipped", "A\n\n   \n\t 7\nS",
       [](ConfigRecord* c) { c->Entries.set(7); }},
      {"the value's line end is not a command", "A7\nB8\nS",
       [](ConfigRecord* c) { c->Entries.set(7); c->PageLength.set(8); }},
      {"CR LF line ends", "A\r\n7\r\nB 8\r\nS",
       [](ConfigRecord* c) { c->Entries.set(7); c->PageLength.set(8); }},
      {"CR line ends", "A\r7\rB\r\r8\rS",
       [](ConfigRecord* c) { c->Entries.set(7); c->PageLength.set(8); }},
      {"the rest of the value's line is dropped", "A 7 Q\nB 8 q\nS",
       [](ConfigRecord* c) { c->Entries.set(7); c->PageLength.set(8); }},
      {"a word is cut at a blank", "C\nNEW OFF\nS",
       [](ConfigRecord* c) { set_field_text(c->ExitFile, sizeof c->ExitFile, "NEW"); }},
      {"a shorter name leaves no trace of the longer", "C\nAB\nS",
       [](ConfigRecord* c) { set_field_text(c->ExitFile, sizeof c->ExitFile, "AB"); }},
      {"a plus sign", "B+12\nS", [](ConfigRecord* c) { c->PageLength.set(12); }},
      {"far above 15 at A is 15", "A 99999999999999999999\nS",
       [](ConfigRecord* c) { c->Entries.set(15); }},
      {"16-bit limits", "B -32768\nE 32767\nS",
       [](ConfigRecord* c) { c->PageLength.set(-32768); c->HeaderColour.set(32767); }},
      {"several commands in a row", "A3\nc X\n5 f\n7 0\nS",
       [](ConfigRecord* c) {
         c->Entries.set(3);
         set_field_text(c->ExitFile, sizeof c->ExitFile, "X");
         // The IRQ is read in hexadecimal, so the typed f is 15.
         c->Irq = 15;
         c->UserChatColour = 0;
       }},
  };
  for (const InputCase& t : cases) {
    DefaultsDir d;
    std::string out;
    EXPECT_EQ(run_piped(d.dir, t.input, &out), 0) << t.what;
    ConfigRecord want = record_of(support::default_config());
    t.change(&want);
    EXPECT_EQ(d.file(), bytes_of(want)) << t.what;
  }
}

// A value is taken whole or not at all: "12abc" does not store 12, nor "7.5" store 7. The numbers
// at A, B and E must fit 16 signed bits, so 40000 and -40000 are refused, although a large
// positive number at A is cut to 15. At 5 and 6 the digits are hexadecimal, but g, a minus sign
// and a bare 0x are refused.
TEST(EditorInput, TextThatIsNotANumberKeepsThePreviousValue) {
  // Each line's rest would quit without saving if it were read as a key,
  // and the final change to B shows that the editor went on.
  const char* inputs[] = {
      "A abc q\n",  "A 12abc q\n", "A - q\n",       "A 7.5 q\n",   "A -40000 q\n",
      "B 40000 q\n", "E 0x10 q\n",  "5 g q\n",       "5 -1 q\n",    "6 0x q\n"};
  for (const char* input : inputs) {
    DefaultsDir d;
    std::string out;
    // For the first case the input is "A abc q\nB 8\nS", and only the 8 may reach the file.
    EXPECT_EQ(run_piped(d.dir, std::string(input) + "B 8\nS", &out), 0) << input;
    ConfigRecord want = record_of(support::default_config());
    want.PageLength.set(8);
    EXPECT_EQ(d.file(), bytes_of(want)) << input;
  }
}

// Thirteen characters are one too many, and the name is dropped as a whole, not cut to twelve. S
// is typed afterwards, so the unchanged file comes from a real save.
TEST(EditorInput, NameLongerThanTwelveIsRefused) {
  for (char key : {'C', 'd'}) {
    DefaultsDir d;
    std::string out;
    EXPECT_EQ(run_piped(d.dir, std::string(1, key) + "ABCDEFGHIJKLM\nS", &out), 0);
    EXPECT_EQ(d.file(), support::default_config()) << key;
    // The message follows the echoed name, and the menu after it must still show the old one.
    EXPECT_NE(out.find("ABCDEFGHIJKLM\n\n\r Name too long: 12 characters at most, not changed."),
              std::string::npos)
        << out;
    EXPECT_NE(last_menu(out).find("VNXOFF"), std::string::npos);
  }
}

// Enter alone and a line of blanks leave the editor waiting for the value of A, so the 7 typed
// after them is still taken as that value.
TEST(EditorInput, EnterAtAValuePromptThroughAPty) {
  DefaultsDir d;
  std::string out;
  EXPECT_EQ(run_pty(d.dir, {{"Enter Command >:", "A"}, {"Entrys:", "\r"}, {"", "   \r"},
                            {"", "7\r"}, {"Enter Command >:", "S"}},
                    &out),
            0);
  ConfigRecord want = record_of(support::default_config());
  want.Entries.set(7);
  EXPECT_EQ(d.file(), bytes_of(want));
}

// The input runs out at the menu, at a value prompt, inside a value and after a finished edit. In
// each case the exit status is 0 and the edits made so far are lost, since only S writes them.
TEST(EditorInput, EndOfInputEndsWithoutSaving) {
  const char* inputs[] = {"", "A", "A\n\n", "A 7", "A7\n", "C\nNEW", "5\n  \n", "B8\nC"};
  for (const char* input : inputs) {
    DefaultsDir d;
    std::string out;
    EXPECT_EQ(run_piped(d.dir, input, &out), 0) << "'" << input << "'";
    EXPECT_EQ(d.file(), support::default_config()) << "'" << input << "'";
  }
}

// Unlike at a value prompt, Enter and a blank are not skipped at the menu; they end the editor
// like any unknown key. The last input makes a valid edit first, which must not be saved either.
TEST(EditorInput, KeyThatIsNotACommandEndsWithoutSavingOrMessage) {
  const char* inputs[] = {"X", "\n", " ", "\x1b", "F", "8", "A7\nz"};
  for (const char* input : inputs) {
    DefaultsDir d;
    std::string out;
    EXPECT_EQ(run_piped(d.dir, input, &out), 0) << "'" << input << "'";
    EXPECT_EQ(d.file(), support::default_config());
    // Steps past the last prompt, which leaves just the output that came after the key.
    std::string tail = out.substr(out.rfind(">:") + 2);
    EXPECT_LE(tail.size(), 1u) << "nothing but the key's echo: '" << tail << "'";
  }
}

TEST(EditorInput, SignalsPutTheTerminalBack) {
  struct {
    const char* what;
    int sig;
    const char* typed;  // typed instead of sending the signal
  } cases[] = {{"SIGTERM", SIGTERM, nullptr}, {"SIGHUP", SIGHUP, nullptr}, {"^C", SIGINT, "\x03"}};
  for (const auto& c : cases) {
    DefaultsDir d;
    support::Options options;
    options.link = support::Link::kPty;
    support::Caller caller(support::program("vnxcfg"), {}, d.dir.path(), options);
    ASSERT_TRUE(caller.expect("Enter Command >:")) << c.what;
    caller.send("A");
    ASSERT_TRUE(caller.expect("Entrys:"));
    // Leaves an edit unsaved, so the file check at the end can tell whether a signal makes the
    // editor save.
    caller.send("9\r");
    ASSERT_TRUE(caller.expect("Enter Command >:"));
    termios modes;
    // On Linux, asking the master side of a pty gives the modes the editor set on its own side.
    ASSERT_EQ(tcgetattr(caller.fd(), &modes), 0);
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), 0u) << "a key is awaited in raw mode";
    if (c.typed != nullptr) {
      caller.send(c.typed);
    } else {
      kill(caller.pid(), c.sig);
    }
    // SIGTERM is 15, so the status is 143; ^C gives 130. wait_exit also gathers the remaining
    // output before it returns, so the reset sequence is there to be checked.
    EXPECT_EQ(caller.wait_exit(), 128 + c.sig) << c.what;
    ASSERT_EQ(tcgetattr(caller.fd(), &modes), 0);
    // Both flags must be back; comparing with zero would pass if only one of them were.
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO)) << c.what;
    const std::string& out = caller.output();
    EXPECT_EQ(out.substr(out.size() - 4), "\x1b[0m") << c.what;
    EXPECT_EQ(d.file(), support::default_config()) << c.what;
  }
}

}  // namespace
