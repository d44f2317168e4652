// The help screens, the help menus and the credits screen: the screens'
// texts in both forms, and the menus driven through the toolkit on a fake
// line.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/help/colouring.h"
#include "door/help/help.h"
#include "door/help/screens.h"
#include "door/vornix.h"
#include "tests/support/ansi.h"
#include "tests/support/fake_line.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "toolkit/line.h"
#include "toolkit/session.h"
#include "toolkit/toolkit.h"

namespace {

// ---------------------------------------------------------------------------
// The screens as text.

struct ExpectedScreen {
  // Tests fetch the real screen by this value and not by its place in the list, so the entries may
  // stand in another order.
  HelpTopic topic;
  const char* name;
  // An element is one string of the screen, not one row: it starts with its own \n\r and may end
  // with another that leaves a blank row.
  std::vector<std::string> lines;  // the plain form, closing line not included
};

// Built on the first call and shared by the tests. The plain texts are compared character for
// character, odd spellings and double blanks included, so a change to a screen's wording has to be
// made here too. CREATEHELP's title holds colour codes even in this form, and %s stands where the
// system name goes.
const std::vector<ExpectedScreen>& expected_screens() {
  static const std::vector<ExpectedScreen> kScreens = {
    {kLdbHelp, "LDBHELP", {
        "\n\r\n\r [ Load Databases ]",
        "\n\r Load databases will _re-load_ all current databases, this function is",
        "\n\r more-a-less for line trouble as with the re-display command.",
    }},
    {kEditHelp, "EDITHELP", {
        "\n\r\n\r [ Edit Listing ]",
        "\n\r This command will allow you to EDIT a listing that you've created.",
        "\n\r If you  do not contain a file list, you  will be given a  message",
        "\n\r informing you that you do not have one.\n\r",
        "\n\r If you do have a  listing, you will be shown a bit of information",
        "\n\r about your list.  You will then have the option to (A)dd File(s),",
        "\n\r (V)iew List, (K)ill, and (Q)uit.\n\r",
        "\n\r If you choose to Add files, then you can add files to your list.",
        "\n\r If you choose to View List, then you can view your listing.",
        "\n\r If you choose to Kill List, then you can DELETE your LIST?.LST.\n\r",
    }},
    {kRdHelp, "RDHELP", {
        "\n\r\n\r [ Re-Display ]",
        "\n\r\n\r Re-display will simply re-display VNX's main menu,  This command is mainly",
        "\n\r used for users who happen to end up with a little line noise.\n\r",
    }},
    {kRequestHelp, "REQUESTHELP", {
        "\n\r\n\r [ Request File ]",
        "\n\r This command will allow you to request a file from a choosen owner",
        "\n\r of a file list.  Once  you choose this command, VNX  will generate",
        "\n\r a list of all the current owners and their File List #.\n\r",
        "\n\r You will then choose a number of who's list you would like to view",
        "\n\r then  you will  be asked for  a filename from  that list.  You can",
        "\n\r simply press ENTER to abort any request.\n\r",
        "\n\r Once you request a file, a request slip is sent to the owner of",
        "\n\r the file.  When the owner has sent your request you will recieve a",
        "\n\r Return Slip.\n\r",
    }},
    {kFileHelp, "FILEHELP", {
        "\n\r\n\r [ File Help ]",
        "\n\r This command will allow you to go to the file menu.  The file menu",
        "\n\r is meant for owners of file lists and a request slip.  If you dont",
        "\n\r have a  request slip waiting, then you  will not be able to access",
        "\n\r no commands in the file menu.\n\r",
    }},
    {kGoBbsHelp, "GOBBSHELP", {
        "\n\r\n\r [ Go To \xE1\xE1s ]",
        "\n\r This command will take you back to %s...",
    }},
    {kToggleHelp, "TOGGLEHELP", {
        "\n\r\n\r [ Toggle Pause ]",
        "\n\r Toggle pause will do exactly that...  It will turn on a pause or off",
        "\n\r this is helpful when viewing a file listing and viewing screens.....\n\r",
    }},
    {kYlHelp, "YLHELP", {
        "\n\r\n\r [ Your Slip's ]",
        "\n\r This will display to you any return slips that you may have sitting",
        "\n\r around.  Usually, when you log into VNX you are sent your slip's at",
        "\n\r the Scanning time.\n\r",
    }},
    {kSearchHelp, "SEARCHHELP", {
        "\n\r\n\r [ Search User ]",
        "\n\r This command will allow you to search for any user that contains his/her own",
        "\n\r file list.  You cannot search for your own record.  Search will search threw",
        "\n\r every record till it reaches its permitted limit.\n\r",
    }},
    {kViewHelp, "VIEWHELP", {
        "\n\r\n\r [ View Listing ]",
        "\n\r View listing will allow you to view any file list of any owners found in",
        "\n\r the database.  When  chooseing  this command, you  are required to enter",
        "\n\r the 'List #' of the list you would like to view.\n\r",
        "\n\r If the listing that  you chose is not found, you will be returned to the",
        "\n\r main menu.\n\r",
    }},
    {kPageHelp, "PAGEHELP", {
        "\n\r\n\r [ Page SysOp ]",
        "\n\r Pageing the system operator is what this command will do, depending on",
        "\n\r the sysop available.\n\r",
    }},
    {kDisconnectHelp, "DISCONNECTHELP", {
        "\n\r\n\r [ Disconnecting ]",
        "\n\r This command allows you to disconnect/hangup, you do not need",
        "\n\r to return to %s to disconnect.\n\r",
    }},
    {kCreateHelp, "CREATEHELP", {
        "\n\r\n\r `bright blue`[ `bright white`Create Listing `bright blue`]",
        "\n\r This is what you need to do if you would like to  create a file  listing, and",
        "\n\r be included in the database.  You do not need to create a listing in order to",
        "\n\r request files.  This  command will search the  entire database  and check for",
        "\n\r yours, if you are not found, you are  asked if you  would like to create one.\n\r",
        "\n\r After  creating a list and  being added to the  database, you may 'Edit' your",
        "\n\r personal 'File?.Lst' file.\n\r",
    }},
    {kInfoHelp, "INFOHELP", {
        "\n\r\n\r [ Information ]",
        "\n\r Pressing 'I' will allow you to view the information screen, this will allow",
        "\n\r you to view the credits of the program.\n\r",
    }},
    {kUlHelp, "ULHELP", {
        "\n\r\n\r [ Uploading A File ]",
        "\n\r The UPLOAD command will allow you to upload a file request, This will",
        "\n\r not allow you to  upload any file.  When you  have a request that you",
        "\n\r noticed when  you  logged into  VNX it will be  displayed  present to",
        "\n\r choosing a protocol.\n\r",
        "\n\r If no file requests for you were found then no  command from the file",
        "\n\r menu  will work.  The file  menu is meant  to strictly  work only for",
        "\n\r Requests.\n\r",
    }},
    {kChkHelp, "CHKHELP", {
        "\n\r\n\r [ Check Requests ]",
        "\n\r This command will allow you to view all of the request slips that",
        "\n\r were sent to you.  If no requests exist then the  file menu is of",
        "\n\r no use to you...\n\r",
    }},
  };
  return kScreens;
}

// Kept out of the expected lines because help_screen_text returns it as the last element of each
// plain screen. Some colour forms put codes into it, so those are compared after strip_codes.
constexpr char kClosing[] = "\n\r Press any key to continue...";

using support::strip_codes;

// What a caller reads of the bytes sent: colour codes (as text, or turned
// into ANSI sequences) left out.
using support::visible;

// No separator is put in, since each line brings its own \n\r.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line;
  return out;
}

// The visible characters of a coloured line, each with the colour code in
// force ("bright blue"), blanks left out.
struct Painted {
  std::string text;                  // visible characters, blanks kept
  std::vector<std::string> colours;  // one per character of `text`
};

// Walks the line once, keeping the last code seen as the current colour. "`bright yellow`ab`bright
// white`." gives the text "ab." and the colours bright yellow, bright yellow, bright white.
// Characters before the first code get an empty colour name. Backquotes must come in pairs,
// because the closing one is looked up without a check.
Painted paint(const std::string& coloured) {
  Painted p;
  std::string current;
  for (std::size_t i = 0; i < coloured.size(); ++i) {
    if (coloured[i] == '`') {
      std::size_t close = coloured.find('`', i + 1);
      current = coloured.substr(i + 1, close - i - 1);
      // Lands on the closing backquote; the loop's own ++i then steps past it.
      i = close;
      continue;
    }
    // Text and colour grow together, line ends and blanks included, so an index found in one is
    // valid in the other.
    p.text += coloured[i];
    p.colours.push_back(current);
  }
  return p;
}

// The three places where a colour form's words differ from the plain form.
struct TextException {
  HelpTopic topic;
  // Counts from 0, where 0 is the title.
  std::size_t line;
  const char* plain;
  const char* colour;
};
// Both texts are written without colour codes, because they are matched against lines that
// strip_codes has already been through.
const TextException kExceptions[] = {
    {kYlHelp, 0, "[ Your Slip's ]", "[ Your Slips ]"},
    {kLdbHelp, 2, "command.", "command.\n\r"},
    {kChkHelp, 2, "the  file menu", "the file menu"},
};

std::string with_exceptions(HelpTopic topic, std::size_t line, std::string text) {
  for (const TextException& e : kExceptions) {
    if (e.topic != topic || e.line != line) continue;
    std::size_t at = text.find(e.plain);
    // Rewording a screen can leave an entry behind that no longer matches, and this reports it.
    // The test below is still needed because the expectation does not stop the function, and
    // replace() throws when given npos as a position.
    EXPECT_NE(at, std::string::npos) << e.plain;
    if (at != std::string::npos) text.replace(at, std::strlen(e.plain), e.colour);
  }
  return text;
}

TEST(HelpScreens, PlainFormsAreExact) {
  // A topic added without an expected screen would go untested by the loops over this list, so the
  // counts must agree.
  ASSERT_EQ(expected_screens().size(), static_cast<std::size_t>(kHelpTopicCount));
  for (const ExpectedScreen& want : expected_screens()) {
    SCOPED_TRACE(want.name);
    EXPECT_STREQ(help_screen(want.topic).name, want.name);
    std::vector<std::string> lines = want.lines;
    lines.push_back(kClosing);
    EXPECT_EQ(help_screen_text(want.topic, false), lines);
  }
}

TEST(HelpScreens, ColourFormsHaveThePlainWordsLineByLine) {
  for (const ExpectedScreen& want : expected_screens()) {
    SCOPED_TRACE(want.name);
    std::vector<std::string> colour = help_screen_text(want.topic, true);
    // The extra element is the closing line. This has to be an ASSERT, since the loop indexes the
    // colour lines by the plain count.
    ASSERT_EQ(colour.size(), want.lines.size() + 1);
    for (std::size_t i = 0; i < want.lines.size(); ++i) {
      SCOPED_TRACE(i);
      // The plain side is stripped too, for the sake of CREATEHELP's title, which carries codes in
      // both forms.
      EXPECT_EQ(strip_codes(colour[i]), with_exceptions(want.topic, i, strip_codes(want.lines[i])));
    }
    EXPECT_EQ(strip_codes(colour.back()), kClosing);
  }
}

TEST(HelpScreens, ColourLinesQuotedExactly) {
  struct Quoted {
    HelpTopic topic;
    std::size_t line;
    const char* text;
  } const kQuoted[] = {
      {kEditHelp, 0, "\n\r\n\r `bright blue`[ `bright white`Edit Listing `bright blue`]"},
      {kRdHelp, 0, "\n\r\n\r `bright blue`[ `bright white`Re`bright blue`-`bright white`Display `bright blue`]"},
      {kUlHelp, 0, "\n\r\n\r`bright white` [ `bright blue`Uploading A File `bright white`]"},
      {kChkHelp, 0, "\n\r\n\r `bright white`[ `bright blue`Check Requests `bright white`]"},
      {kCreateHelp, 0, "\n\r\n\r `bright blue`[ `bright white`Create Listing `bright blue`]"},
      {kYlHelp, 0, "\n\r\n\r `bright blue`[ `bright white`Your Slips `bright blue`]"},
      {kGoBbsHelp, 0, "\n\r\n\r `bright blue`[ `bright white`Go To \xE1\xE1s `bright blue`]"},
      {kYlHelp, 3, "\n\r `bright yellow`the Scanning time`bright white`.\n\r"},
      {kGoBbsHelp, 1, "\n\r `bright yellow`This command will take you back to `bright blue`%s`bright white`..."},
      {kUlHelp, 8, "\n\r `bright blue`Press any key to continue`bright white`..."},
      {kChkHelp, 4, "\n\r `bright blue`Press any key to continue`bright white`..."},
      {kLdbHelp, 3, "\n\r Press any key to continue..."},
      {kInfoHelp, 3, "\n\r Press any key to continue..."},
  };
  for (const Quoted& q : kQuoted) {
    SCOPED_TRACE(help_screen(q.topic).name);
    // at() throws on an index past the end, so a screen that lost a line fails the test instead of
    // being read out of bounds.
    EXPECT_EQ(help_screen_text(q.topic, true).at(q.line), q.text);
  }
  // The other plain titles take the usual colours.
  for (const ExpectedScreen& want : expected_screens()) {
    // These titles are quoted above because the usual pattern does not give them: one splits its
    // colours at the hyphen, one changes a word, two swap blue and white, and Create Listing holds
    // codes that the cut below would take for title text.
    if (want.topic == kRdHelp || want.topic == kYlHelp || want.topic == kUlHelp ||
        want.topic == kChkHelp || want.topic == kCreateHelp) {
      continue;
    }
    // The opening is 7 characters and the ending 2, hence size minus 9. For Edit Listing the whole
    // string has 21 characters, which leaves the 12 of the title.
    std::string title = want.lines[0].substr(7, want.lines[0].size() - 9);  // "\n\r\n\r [ " ... " ]"
    EXPECT_EQ(help_screen_text(want.topic, true)[0],
              "\n\r\n\r `bright blue`[ `bright white`" + title + " `bright blue`]");
  }
  // One full body line piece is compared with its codes in place, which the check by colour
  // letters further down cannot do, as paint() drops the codes.
  std::string edit = help_screen_text(kEditHelp, true)[6];
  EXPECT_NE(edit.find("`bright blue`(`bright white`V`bright blue`)`bright cyan`iew List`bright white`,"),
            std::string::npos)
      << edit;
}

// Colours of chosen pieces, one letter per character: Y bright yellow,
// W bright white, B bright blue, C bright cyan, '.' a blank.
TEST(HelpScreens, BodyColouringFollowsTheRule) {
  struct Piece {
    HelpTopic topic;
    std::size_t line;
    // In "(A)dd File(s)," the brackets round the key letter are blue and the letter white, while
    // the "(s)" inside a word stays cyan like the rest of the command. The comma after it is white
    // again.
    const char* text;
    // One letter for each character of the text, so the two strings must have the same length; a
    // '.' only keeps the places in step and is not checked.
    const char* colours;
  } const kPieces[] = {
      {kLdbHelp, 1, "_re-load_", "WYYWYYYYW"},
      {kLdbHelp, 1, "databases, this", "YYYYYYYYYW.YYYY"},
      {kEditHelp, 1, "EDIT a", "WWWW.Y"},
      {kEditHelp, 1, "you've", "YYYWYY"},
      {kEditHelp, 5, "(A)dd File(s),", "BWBCC.CCCCCCCW"},
      {kEditHelp, 6, "(K)ill, and (Q)uit.", "BWBCCCW.YYY.BWBCCCW"},
      {kEditHelp, 9, "DELETE your LIST?.LST.", "WWWWWW.YYYY.YYYYBWYYYW"},
      {kEditHelp, 7, "Add files", "YYY.YYYYY"},
      {kRequestHelp, 3, "File List #.", "YYYY.YYYY.BW"},
      {kRequestHelp, 6, "ENTER", "YYYYY"},
      {kSearchHelp, 1, "his/her", "YYYWYYY"},
      {kViewHelp, 3, "'List #'", "WCCCC.CW"},
      {kCreateHelp, 5, "'Edit'", "WYYYYW"},
      {kCreateHelp, 6, "'File?.Lst' file.", "WCCCCCCCCCW.YYYYW"},
      {kInfoHelp, 1, "'I' will", "WCW.YYYY"},
      {kDisconnectHelp, 2, "to %s to", "YY.CC.YY"},
      {kDisconnectHelp, 1, "disconnect/hangup,", "YYYYYYYYYYWYYYYYYW"},
      {kToggleHelp, 2, "screens.....", "YYYYYYYWWWWW"},
      {kChkHelp, 3, "you...", "YYYWWW"},
  };
  // Listed in the order Y, W, B, C, which the lookup below counts on.
  const std::string kNames[] = {"bright yellow", "bright white", "bright blue", "bright cyan"};
  for (const Piece& piece : kPieces) {
    SCOPED_TRACE(piece.text);
    // With the codes taken out, a piece that changes colour halfway can still be found as one run
    // of characters.
    Painted p = paint(help_screen_text(piece.topic, true).at(piece.line));
    // The first match is used, so a piece needs enough of its surroundings to be found at the
    // intended place.
    std::size_t at = p.text.find(piece.text);
    ASSERT_NE(at, std::string::npos);
    for (std::size_t i = 0; piece.colours[i] != '\0'; ++i) {
      char want = piece.colours[i];
      if (want == '.') continue;
      const std::string& name = kNames[std::strchr("YWBC", want) - "YWBC"];
      EXPECT_EQ(p.colours[at + i], name) << "at '" << piece.text[i] << "' (" << i << ")";
    }
  }
}

TEST(HelpScreens, ColourCodesSitBeforeVisibleTextAndBodiesEndInWhite) {
  // A misspelt colour name would pass the comparisons that strip codes, so each code is checked
  // against this list.
  const std::string kKnown[] = {"`bright yellow`", "`bright white`", "`bright blue`",
                                "`bright cyan`"};
  for (int t = 0; t < kHelpTopicCount; ++t) {
    HelpTopic topic = static_cast<HelpTopic>(t);
    SCOPED_TRACE(help_screen(topic).name);
    std::vector<std::string> lines = help_screen_text(topic, true);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      // Steps from one opening backquote to the next by way of the closing one. In "`bright blue`[
      // `bright white`" the first code opens at 0 and closes at 12, and the search from 13 finds
      // the next at 15. The ASSERT in the body runs before the step, so the step has a closing
      // backquote to start from.
      for (std::size_t at = line.find('`'); at != std::string::npos;
           at = line.find('`', line.find('`', at + 1) + 1)) {
        std::size_t close = line.find('`', at + 1);
        ASSERT_NE(close, std::string::npos);
        std::string code = line.substr(at, close - at + 1);
        EXPECT_NE(std::find(std::begin(kKnown), std::end(kKnown), code), std::end(kKnown)) << code;
        // The one quoted title that changes colour before a blank.
        if (topic == kUlHelp && i == 0 && at == 4) continue;
        // A code at the very end of a line has no character after it to look at.
        if (close + 1 < line.size()) {
          // A code belongs directly before the character it colours, after any blanks or line
          // ends.
          char next = line[close + 1];
          EXPECT_TRUE(next != ' ' && next != '\n' && next != '\r') << line;
        }
      }
      // Every line of the screen opens with a colour of its own.
      if (i + 1 == lines.size()) continue;
      // The closing line is skipped above because some screens, LDBHELP among them, have no code
      // in it. On the others the first thing after blanks and line ends must be a backquote.
      std::string::size_type first = line.find_first_not_of(" \n\r");
      EXPECT_EQ(line[first], '`') << line;
    }
    // The last element is the closing line, so the one before it ends the body: CHKHELP gives five
    // elements, and index 3 is taken. Closing lines without a code show in the colour the body
    // leaves behind, which is why it has to be white.
    Painted body = paint(lines[lines.size() - 2]);
    EXPECT_EQ(body.colours.back(), "bright white");
  }
}

TEST(HelpScreens, ColourLinesFitOneOutputOperation) {
  // od_printf sends at most 512 bytes; the system name is at most 40.
  for (int t = 0; t < kHelpTopicCount; ++t) {
    // The length counts the colour codes as text, so heavy colouring uses up the room as much as
    // words do.
    for (const std::string& line : help_screen_text(static_cast<HelpTopic>(t), true)) {
      // Adding 40 everywhere is stricter than needed: only a line with %s grows, and the name
      // replaces those two characters.
      EXPECT_LE(line.size() + 40, 512u) << line;
    }
  }
}

// A source line may bring its own codes, as CREATEHELP's title does. Both colouring functions must
// then hand it back unchanged, whatever colours are asked for.
TEST(Colouring, LineWithCodesIsItsOwnColourForm) {
  std::string coloured = "\n\r `bright cyan`already";
  EXPECT_EQ(colour_body(coloured, Colour::kBrightBlue), coloured);
  EXPECT_EQ(colour_title(coloured, Colour::kBrightBlue, Colour::kBrightWhite), coloured);
}

// What counts is the colour in force at the end of the text. In the first text white already
// covers the full stop, so nothing is added; in the second, yellow is still in force and a white
// code goes on the end.
TEST(Colouring, EndInAddsACodeOnlyWhenNeeded) {
  std::string text = "`bright yellow`word`bright white`.";
  end_in(Colour::kBrightWhite, &text);
  EXPECT_EQ(text, "`bright yellow`word`bright white`.");
  text = "`bright yellow`word";
  end_in(Colour::kBrightWhite, &text);
  EXPECT_EQ(text, "`bright yellow`word`bright white`");
}

// ---------------------------------------------------------------------------
// The menus through the toolkit.

// Thrown by the exit hook: the session ended (the script ran out while the
// door still waited for a key).
struct SessionEnded {
  // The value handed to the hook. The tests look only at the type thrown.
  int errorlevel;
};

// Throwing unwinds out of the menu that was waiting for a key and brings control back to
// EXPECT_THROW. In a test that does not expect it, the exception makes the test fail, which is how
// a wait too many is noticed.
void throw_on_exit(int errorlevel, bool) { throw SessionEnded{errorlevel}; }

// Each style but kPlain switches on one caller flag in start(); kPlain leaves all three off.
enum Style { kPlain, kAnsi, kRip, kAvatar };

// Runs the real menus against a scripted caller. A test first writes its files and sets the help
// file name, then calls start(), the menu and output(). To start again within the same test it
// must call odk::reset_for_testing() and clear state_.output; TearDown does the reset for the last
// session.
class HelpMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Help files are written under relative names, so each test gets a working directory of its
    // own before anything else happens.
    work_ = std::make_unique<support::InTempDir>();
    std::memset(&Config, 0, sizeof Config);
  }
  // The line given to the toolkit points at state_, a member of this fixture, so the toolkit is
  // reset here while state_ still exists.
  void TearDown() override {
    odk::set_exit_hook(nullptr);
    odk::reset_for_testing();
    work_.reset();
  }

  // Sets the caller's global fields anew on each call, so a loop over styles carries nothing from
  // one session to the next. The keys are a script: "g q" picks G in the menu, uses the blank to
  // leave the screen, and q to leave the menu.
  void start(Style style, const std::string& keys) {
    od_control.user_ansi = style == kAnsi;
    od_control.user_rip = style == kRip;
    od_control.user_avatar = style == kAvatar;
    od_control.user_timelimit = 60;
    od_control.inactivity_seconds = 0;
    od_control.line_kind = kLineNone;
    od_control.telnet = 0;
    od_control.utf8 = 0;
    // This name takes the place of %s in the screens, and the expected texts spell it out.
    std::snprintf(od_control.system_name, sizeof od_control.system_name, "Harbour Light BBS");
    // The keys come one a read, and the line is gone once they are used.
    state_.input.clear();
    // With no keys nothing is queued, so the line drops at the first wait and the exit hook
    // throws.
    if (!keys.empty()) state_.input.push_back(keys);
    state_.most_per_read = 1;
    // Makes a forgotten or extra wait end the session at once instead of hanging the test.
    state_.drop_when_empty = true;
    // The toolkit takes over the line object, but that object works on state_, so the test can
    // still read what was sent.
    odk::start_for_testing(std::make_unique<support::FakeLine>(&state_), nullptr);
    odk::set_exit_hook(throw_on_exit);
  }

  // Flushes first, so that bytes the toolkit still holds are included. start() clears only the
  // input, which is why tests with several sessions empty state_.output themselves.
  std::string output() {
    odk::flush();
    return state_.output;
  }

  void write_file(const std::string& name, const std::string& text) {
    support::write_file(name, text);
  }

  // The name is given without an extension: SYSHELP is matched by SysHelp.asc for a plain caller
  // and by SYSHELP.ANS for an ANSI one. A test that does not call this has an empty name from
  // SetUp, and Help() then shows the topic menu.
  void set_help_file(const char* name) {
    std::snprintf(Config.HelpFile, sizeof Config.HelpFile, "%s", name);
  }

  // A pointer, so that SetUp and TearDown decide when the directory is entered and left.
  std::unique_ptr<support::InTempDir> work_;  // the working directory
  support::FakeState state_;
};

// Ends without a line end because the chosen key is echoed right after the prompt.
const char kPlainTopicMenu[] =
    "\n\r\n\r [ Choose Help Topic ]\n\r"
    "\n\r [L]oad Databases       [Y]our Slip's"
    "\n\r [E]dit Listing         [S]earch User"
    "\n\r [?]Re Display          [V]iew Listings"
    "\n\r [R]equest File(s)      [P]age SysOp"
    "\n\r [F]ile Menu            [D]isconnect"
    "\n\r [G]o to BBs            [C]reate Listing"
    "\n\r [T]oggle Pause         [I]nformation\n\r"
    "\n\r Enter Help Topic :";

// Differs from the plain menu in words as well as colour: the Y entry reads "our Listings" here
// and "our Slip's" there. Tests strip its codes before comparing.
const char kColourTopicMenu[] =
    "\n\r\n\r `bright blue`[ `bright yellow`Choose Help Topic `bright blue`]\n\r"
    "\n\r `bright white`[`bright yellow`L`bright white`]`bright blue`oad Databases       `bright white`[`bright yellow`Y`bright white`]`bright blue`our Listings"
    "\n\r `bright white`[`bright yellow`E`bright white`]`bright blue`dit Listing         `bright white`[`bright yellow`S`bright white`]`bright blue`earch User"
    "\n\r `bright white`[`bright yellow`?`bright white`]`bright blue`Re Display          `bright white`[`bright yellow`V`bright white`]`bright blue`iew Listings"
    "\n\r `bright white`[`bright yellow`R`bright white`]`bright blue`equest File(s)      `bright white`[`bright yellow`P`bright white`]`bright blue`age SysOp"
    "\n\r `bright white`[`bright yellow`F`bright white`]`bright blue`ile Menu            `bright white`[`bright yellow`D`bright white`]`bright blue`isconnect"
    "\n\r `bright white`[`bright yellow`G`bright white`]`bright blue`o to BBs            `bright white`[`bright yellow`C`bright white`]`bright blue`reate Listing"
    "\n\r `bright white`[`bright yellow`T`bright white`]`bright blue`oggle Pause         `bright white`[`bright yellow`I`bright white`]`bright blue`nformation\n\r`bright white`"
    "\n\r Enter Help Topic :";

// The file on disk is in mixed case and the configured name in capitals, so this also covers a
// lookup that ignores case. The one blank answers the closing prompt, and no topic menu follows.
TEST_F(HelpMenuTest, SysopHelpFileIsShownInsteadOfTheTopicMenu) {
  write_file("SysHelp.asc", "The sysop's own help.\r\n");
  set_help_file("SYSHELP");
  start(kPlain, " ");
  Help();
  EXPECT_EQ(output(), "The sysop's own help.\r\n\n\r Press any key to continue...");
}

TEST_F(HelpMenuTest, SysopHelpFileWaitsForAKey) {
  write_file("SYSHELP.ANS", "Coloured help.\r\n");
  set_help_file("SYSHELP");
  start(kAnsi, "");
  // The script is empty, so the exception proves that Help() waits. The output checked next shows
  // that the text and the prompt went out before that wait.
  EXPECT_THROW(Help(), SessionEnded);
  EXPECT_EQ(visible(output()), "Coloured help.\r\n\n\r Press any key to continue...");
}

// An AVATAR caller gets the plain forms and sees every attribute change,
// each sent as ^V^A and the attribute.
TEST_F(HelpMenuTest, AttributesBeforeThePlainForms) {
  write_file("SYSHELP.ASC", "Our help.\r\n");
  set_help_file("SYSHELP");
  start(kAvatar, " ");
  Help();
  // ^V^A is followed by the attribute byte, here 0x0F for bright white, sent between the file's
  // text and the prompt.
  EXPECT_EQ(output(), "Our help.\r\n\x16\x01\x0F\n\r Press any key to continue...");
  // Closes this session so that start() can open another in the same test.
  odk::reset_for_testing();

  // Bright cyan before the topic menu; the screens set none of their own.
  set_help_file("NOSUCH");
  state_.output.clear();
  // L opens a screen, the blank leaves it and q ends the menu.
  start(kAvatar, "l q");
  Help();
  // The attribute 0x0B appears once, before the first menu; neither the screen nor the second menu
  // sends another.
  EXPECT_EQ(output(), "\x16\x01\x0B" + std::string(kPlainTopicMenu) + "L" +
                          joined(help_screen_text(kLdbHelp, false)) + kPlainTopicMenu + "Q");
  odk::reset_for_testing();

  // The credits in light grey, the key line in dark grey.
  state_.output.clear();
  start(kAvatar, " ");
  Info();
  std::string out = output();
  std::size_t grey = out.find("\x16\x01\x07");
  std::size_t vnx = out.find("                VNX");
  std::size_t dark = out.find("\x16\x01\x08");
  std::size_t key = out.find("    Press Any Key To Continue.");
  // A missing attribute would give npos, the largest possible position, and some of the
  // comparisons below would then pass for the wrong reason.
  ASSERT_NE(grey, std::string::npos) << out;
  ASSERT_NE(dark, std::string::npos) << out;
  // The positions must rise in the order grey, VNX, dark, key line, so each attribute arrives
  // before the text it colours.
  EXPECT_LT(grey, vnx);
  EXPECT_LT(vnx, dark);
  EXPECT_LT(dark, key);
}

TEST_F(HelpMenuTest, NoHelpFileShowsTheTopicMenu) {
  // A name with no matching file and an empty name must both fall back to the menu.
  for (const char* name : {"NOSUCH", ""}) {
    SCOPED_TRACE(name);
    set_help_file(name);
    state_.output.clear();
    start(kPlain, "q");
    Help();
    EXPECT_EQ(output(), std::string(kPlainTopicMenu) + "Q");
    odk::reset_for_testing();
  }
}

TEST_F(HelpMenuTest, ColourCallersGetTheColourMenu) {
  for (Style style : {kAnsi, kRip}) {
    state_.output.clear();
    start(style, "\r");
    Help();
    // Both sides are compared without codes. The final \r is the echo of the Enter key that leaves
    // the menu.
    EXPECT_EQ(visible(output()), strip_codes(kColourTopicMenu) + "\r");
    // These words stand only in the colour menu, so finding them shows that the plain one was not
    // sent.
    EXPECT_NE(output().find("our Listings"), std::string::npos);
    odk::reset_for_testing();
  }
}

TEST_F(HelpMenuTest, QuitKeysLeaveAndOtherKeysAreIgnoredUnechoed) {
  // In "xZ7!q" the first four keys must leave no trace, and in "\x01 Q" neither must the control
  // character or the blank.
  for (const char* keys : {"q", "Q", "\r", "xZ7!q", "\x01 Q"}) {
    SCOPED_TRACE(keys);
    state_.output.clear();
    start(kPlain, keys);
    Help();
    // A letter is echoed as a capital, so q and Q both end in "Q", while Enter is echoed as \r.
    std::string want = std::string(kPlainTopicMenu) + (keys[std::strlen(keys) - 1] == '\r' ? "\r" : "Q");
    EXPECT_EQ(output(), want);
    odk::reset_for_testing();
  }
}

TEST_F(HelpMenuTest, TopicShowsItsScreenThenTheMenuAgain) {
  start(kPlain, "g q");
  Help();
  // %s has become the system name, and the menu is printed a second time in full after the screen.
  EXPECT_EQ(output(), std::string(kPlainTopicMenu) + "G" +
                          "\n\r\n\r [ Go To \xE1\xE1s ]"
                          "\n\r This command will take you back to Harbour Light BBS..."
                          "\n\r Press any key to continue..." +
                          kPlainTopicMenu + "Q");
}

TEST_F(HelpMenuTest, EveryTopicKeyLeadsToItsScreenInBothStyles) {
  // ULHELP and CHKHELP are absent because File_Help() leads to them, not this menu.
  struct {
    char key;
    HelpTopic topic;
  } const kKeys[] = {
      {'l', kLdbHelp},    {'e', kEditHelp},   {'?', kRdHelp},    {'r', kRequestHelp},
      {'f', kFileHelp},   {'g', kGoBbsHelp},  {'t', kToggleHelp}, {'y', kYlHelp},
      {'s', kSearchHelp}, {'v', kViewHelp},   {'p', kPageHelp},  {'d', kDisconnectHelp},
      {'c', kCreateHelp}, {'i', kInfoHelp},
  };
  for (Style style : {kPlain, kAnsi}) {
    for (const auto& k : kKeys) {
      SCOPED_TRACE(help_screen(k.topic).name);
      state_.output.clear();
      // The key opens the screen, x leaves it and Enter leaves the menu. The x shows that a key
      // the menu ignores still ends the pause.
      start(style, std::string(1, k.key) + "x\r");
      Help();
      std::string screen = joined(help_screen_text(k.topic, style != kPlain));
      // help_screen_text returns the text with %s still in it, so the name is filled in here as
      // the menu does when it sends the screen. Screens without %s are left as they are.
      std::string::size_type at = screen.find("%s");
      if (at != std::string::npos) screen.replace(at, 2, "Harbour Light BBS");
      std::string menu = style == kPlain ? kPlainTopicMenu : strip_codes(kColourTopicMenu);
      // toupper needs a value in the range of unsigned char, hence the inner cast. The key '?' has
      // no capital and is echoed as it is.
      char echo = static_cast<char>(std::toupper(static_cast<unsigned char>(k.key)));
      EXPECT_EQ(visible(output()), menu + echo + strip_codes(screen) + menu + "\r");
      odk::reset_for_testing();
    }
  }
}

TEST_F(HelpMenuTest, ScreenWaitsForAKey) {
  start(kPlain, "");
  // Calling the screen directly, without a menu, shows that the wait belongs to the screen itself.
  EXPECT_THROW(CHKHELP(), SessionEnded);
  EXPECT_EQ(output(), joined(help_screen_text(kChkHelp, false)));
}

TEST_F(HelpMenuTest, ColourCodesNeverReachTheCaller) {
  for (Style style : {kPlain, kAnsi}) {
    state_.output.clear();
    start(style, " ");
    // This screen is the telling one for a plain caller, since its title holds colour codes even
    // in the plain form.
    CREATEHELP();
    std::string out = output();
    EXPECT_EQ(out.find('`'), std::string::npos) << out;
    // Compares two yes-or-no values: an ANSI caller must get escape sequences and a plain caller
    // must get none.
    EXPECT_EQ(out.find('\x1B') != std::string::npos, style == kAnsi);
    odk::reset_for_testing();
  }
  // A plain caller without colour sees only the bracketed title.
  state_.output.clear();
  start(kPlain, " ");
  CREATEHELP();
  std::string title = "\n\r\n\r [ Create Listing ]\n\r This is";
  EXPECT_EQ(output().substr(0, title.size()), title);
}

TEST_F(HelpMenuTest, SystemNameOnTheDisconnectingScreen) {
  start(kAnsi, " ");
  DISCONNECTHELP();
  // The colour changes around the name are removed first, so the sentence can be looked for in one
  // piece.
  EXPECT_NE(visible(output()).find("\n\r to return to Harbour Light BBS to disconnect.\n\r"),
            std::string::npos);
}

// 0xC4 is the horizontal line of the PC character set, and it is expected as the raw byte because
// start() leaves utf8 off.
const char kPlainFileTopics[] =
    "\n\r\n\r Available Commands..."
    "\n\r \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\n\r (U)pload Request"
    "\n\r (Q)uit To Main"
    "\n\r (C)heck Requests"
    "\n\r\n\r Choose Help Topic :";

// The `white` at the very end colours no text of the menu; it is in force when the chosen key is
// echoed.
const char kColourFileTopics[] =
    "\n\r\n\r `bright yellow`Available Commands`bright white`..."
    "\n\r `bright blue`\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\n\r `bright blue`(`bright white`U`bright blue`)`bright yellow`pload Request"
    "\n\r `bright blue`(`bright white`Q`bright blue`)`bright yellow`uit To Main"
    "\n\r `bright blue`(`bright white`C`bright blue`)`bright yellow`heck Requests"
    "\n\r\n\r `bright blue`Choose Help Topic `bright white`:`white`";

// Unlike Help(), this menu does not come back after a screen, so "u " is a whole visit: U picks
// the screen and the blank leaves it. In "xq" the x is ignored without an echo.
TEST_F(HelpMenuTest, FileHelpShowsOneScreenAndReturns) {
  struct {
    const char* keys;
    const char* echo;
    int screen;  // -1: none
  } const kCases[] = {
      {"u ", "U", kUlHelp}, {"C ", "C", kChkHelp}, {"q", "Q", -1}, {"xq", "Q", -1},
  };
  for (Style style : {kPlain, kAnsi}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.keys);
      state_.output.clear();
      start(style, c.keys);
      File_Help();  // the script holds nothing more: a second wait would end the session
      std::string want = style == kPlain ? kPlainFileTopics : strip_codes(kColourFileTopics);
      want += c.echo;
      if (c.screen >= 0) {
        // The codes are stripped because visible() removes them from the sent bytes as well, in
        // whichever form they travel.
        want += strip_codes(joined(help_screen_text(static_cast<HelpTopic>(c.screen), style != kPlain)));
      }
      EXPECT_EQ(visible(output()), want);
      odk::reset_for_testing();
    }
  }
}

TEST_F(HelpMenuTest, FileHelpScreensHaveTheirOwnColourClosing) {
  // ULHELP's closing line has codes of its own, blue for the words and white for the dots, so it
  // tests the end of a screen better than a plain closing would.
  start(kRip, "u ");
  File_Help();
  std::string out = output();
  // Before the colour codes turn into sequences they travel as text; either
  // way the closing line ends the screen.
  EXPECT_EQ(visible(out).substr(visible(out).size() - std::strlen(kClosing)), kClosing);
}

TEST_F(HelpMenuTest, InfoPlacesItsLinesForAnsiCallers) {
  start(kAnsi, " ");
  Info();
  std::string out = output();
  // ANSI rows and columns count from 1, so "[7;23H" puts the cursor on row 7 with 22 columns free
  // to its left.
  for (const char* piece : {"\x1B[7;23H                VNX", "\x1B[8;23H     Vornix v1.00",
                            "\x1B[9;23H", "\x1B[10;23H",
                            "\x1B[14;23H    Press Any Key To Continue."}) {
    EXPECT_NE(out.find(piece), std::string::npos) << piece;
  }
  EXPECT_EQ(out.find('`'), std::string::npos);
  // Position 0 means that clearing the screen is the very first thing sent; anything before it
  // would be wiped out.
  EXPECT_EQ(out.find("\x1B[2J"), 0u);
}

TEST_F(HelpMenuTest, InfoKeepsItsLayoutWithoutCursorControl) {
  start(kPlain, " ");
  Info();
  // Column 23 of the ANSI layout, reached with 22 blanks.
  std::string pad(22, ' ');
  std::string out = output();
  // The form feed clears the screen, and six line ends then lead from row 1 to row 7, where the
  // ANSI form places the same line.
  std::string head = "\x0C\n\r\n\r\n\r\n\r\n\r\n\r" + pad + "                VNX\n\r" + pad +
                     "     Vornix v1.00\n\r" + pad;
  EXPECT_EQ(out.substr(0, head.size()), head);
  // Four line ends lead from row 10 to row 14, again matching the ANSI layout. The text between
  // head and tail is not compared.
  std::string tail = "\n\r\n\r\n\r\n\r" + pad + "    Press Any Key To Continue.";
  // Without this, a short output would make the subtraction below wrap round to a huge position.
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST_F(HelpMenuTest, InfoWaitsForAKey) {
  start(kAnsi, "");
  // Nothing is in the script, so the exception shows that Info() waits, and the check after it
  // shows that the prompt was sent first.
  EXPECT_THROW(Info(), SessionEnded);
  EXPECT_NE(output().find("Press Any Key To Continue."), std::string::npos);
}

}  // namespace
