/*
 * Holds the wording of the help screens and turns a chosen screen into the pieces of text to send.
 * The table is built once and only read after that, with a topic's number as its index.
 * help_screen_text looks up the screen, passes its lines through unchanged for a plain caller or
 * through the colouring functions for a colour caller, and adds a closing line. Callers still have
 * to put in the system name before they print.
 */
#include "door/help/screens.h"

#include <cassert>

namespace {

// Carries no colour code, so it shows in whatever colour is in force when it is sent. For a colour
// caller that is the colour the screen's last line ends in.
constexpr char kClosing[] = "\n\r Press any key to continue...";
// Sets its own colours, so its look does not depend on the line before it.
constexpr char kFileMenuColourClosing[] =
    "\n\r `bright blue`Press any key to continue`bright white`...";

// Short names that keep each screen's opening row on one line.
constexpr Colour kBlue = Colour::kBrightBlue;
constexpr Colour kCyan = Colour::kBrightCyan;

// In HelpTopic order.
const std::vector<HelpScreen>& screens() {
  // The fields of each row are name, white_frame, system_name, file_menu and lines. Rows are found
  // by position, so a row out of step with the enum would show the wrong help: kYlHelp is 7 and
  // must stay the eighth row. A line with two strings gives the plain text first and the source of
  // the colour form second, as with "Your Slip's" and "Your Slips". The table is static, so
  // references to its rows stay valid after the call.
  static const std::vector<HelpScreen> kScreens = {
      {"LDBHELP", false, kBlue, false, {
          {"\n\r\n\r [ Load Databases ]"},
          {"\n\r Load databases will _re-load_ all current databases, this function is"},
          {"\n\r more-a-less for line trouble as with the re-display command.",
           "\n\r more-a-less for line trouble as with the re-display command.\n\r"},
      }},
      {"EDITHELP", false, kBlue, false, {
          {"\n\r\n\r [ Edit Listing ]"},
          {"\n\r This command will allow you to EDIT a listing that you've created."},
          {"\n\r If you  do not contain a file list, you  will be given a  message"},
          {"\n\r informing you that you do not have one.\n\r"},
          {"\n\r If you do have a  listing, you will be shown a bit of information"},
          {"\n\r about your list.  You will then have the option to (A)dd File(s),"},
          {"\n\r (V)iew List, (K)ill, and (Q)uit.\n\r"},
          {"\n\r If you choose to Add files, then you can add files to your list."},
          {"\n\r If you choose to View List, then you can view your listing."},
          {"\n\r If you choose to Kill List, then you can DELETE your LIST?.LST.\n\r"},
      }},
      {"RDHELP", false, kBlue, false, {
          {"\n\r\n\r [ Re-Display ]"},
          {"\n\r\n\r Re-display will simply re-display VNX's main menu,  This command is mainly"},
          {"\n\r used for users who happen to end up with a little line noise.\n\r"},
      }},
      {"REQUESTHELP", false, kBlue, false, {
          {"\n\r\n\r [ Request File ]"},
          {"\n\r This command will allow you to request a file from a choosen owner"},
          {"\n\r of a file list.  Once  you choose this command, VNX  will generate"},
          {"\n\r a list of all the current owners and their File List #.\n\r"},
          {"\n\r You will then choose a number of who's list you would like to view"},
          {"\n\r then  you will  be asked for  a filename from  that list.  You can"},
          {"\n\r simply press ENTER to abort any request.\n\r"},
          {"\n\r Once you request a file, a request slip is sent to the owner of"},
          {"\n\r the file.  When the owner has sent your request you will recieve a"},
          {"\n\r Return Slip.\n\r"},
      }},
      {"FILEHELP", false, kBlue, false, {
          {"\n\r\n\r [ File Help ]"},
          {"\n\r This command will allow you to go to the file menu.  The file menu"},
          {"\n\r is meant for owners of file lists and a request slip.  If you dont"},
          {"\n\r have a  request slip waiting, then you  will not be able to access"},
          {"\n\r no commands in the file menu.\n\r"},
      }},
      {"GOBBSHELP", false, kBlue, false, {
          {"\n\r\n\r [ Go To \xE1\xE1s ]"},
          {"\n\r This command will take you back to %s..."},
      }},
      {"TOGGLEHELP", false, kBlue, false, {
          {"\n\r\n\r [ Toggle Pause ]"},
          {"\n\r Toggle pause will do exactly that...  It will turn on a pause or off"},
          {"\n\r this is helpful when viewing a file listing and viewing screens.....\n\r"},
      }},
      {"YLHELP", false, kBlue, false, {
          {"\n\r\n\r [ Your Slip's ]", "\n\r\n\r [ Your Slips ]"},
          {"\n\r This will display to you any return slips that you may have sitting"},
          {"\n\r around.  Usually, when you log into VNX you are sent your slip's at"},
          {"\n\r the Scanning time.\n\r"},
      }},
      {"SEARCHHELP", false, kBlue, false, {
          {"\n\r\n\r [ Search User ]"},
          {"\n\r This command will allow you to search for any user that contains his/her own"},
          {"\n\r file list.  You cannot search for your own record.  Search will search threw"},
          {"\n\r every record till it reaches its permitted limit.\n\r"},
      }},
      {"VIEWHELP", false, kBlue, false, {
          {"\n\r\n\r [ View Listing ]"},
          {"\n\r View listing will allow you to view any file list of any owners found in"},
          {"\n\r the database.  When  chooseing  this command, you  are required to enter"},
          {"\n\r the 'List #' of the list you would like to view.\n\r"},
          {"\n\r If the listing that  you chose is not found, you will be returned to the"},
          {"\n\r main menu.\n\r"},
      }},
      {"PAGEHELP", false, kBlue, false, {
          {"\n\r\n\r [ Page SysOp ]"},
          {"\n\r Pageing the system operator is what this command will do, depending on"},
          {"\n\r the sysop available.\n\r"},
      }},
      {"DISCONNECTHELP", false, kCyan, false, {
          {"\n\r\n\r [ Disconnecting ]"},
          {"\n\r This command allows you to disconnect/hangup, you do not need"},
          {"\n\r to return to %s to disconnect.\n\r"},
      }},
      // The title carries its colours in both forms: a plain caller whose
      // terminal takes colour sees it coloured too.
      {"CREATEHELP", false, kBlue, false, {
          {"\n\r\n\r `bright blue`[ `bright white`Create Listing `bright blue`]"},
          {"\n\r This is what you need to do if you would like to  create a file  listing, and"},
          {"\n\r be included in the database.  You do not need to create a listing in order to"},
          {"\n\r request files.  This  command will search the  entire database  and check for"},
          {"\n\r yours, if you are not found, you are  asked if you  would like to create one.\n\r"},
          {"\n\r After  creating a list and  being added to the  database, you may 'Edit' your"},
          {"\n\r personal 'File?.Lst' file.\n\r"},
      }},
      {"INFOHELP", false, kBlue, false, {
          {"\n\r\n\r [ Information ]"},
          {"\n\r Pressing 'I' will allow you to view the information screen, this will allow"},
          {"\n\r you to view the credits of the program.\n\r"},
      }},
      {"ULHELP", true, kBlue, true, {
          {"\n\r\n\r [ Uploading A File ]",
           "\n\r\n\r`bright white` [ `bright blue`Uploading A File `bright white`]"},
          {"\n\r The UPLOAD command will allow you to upload a file request, This will"},
          {"\n\r not allow you to  upload any file.  When you  have a request that you"},
          {"\n\r noticed when  you  logged into  VNX it will be  displayed  present to"},
          {"\n\r choosing a protocol.\n\r"},
          {"\n\r If no file requests for you were found then no  command from the file"},
          {"\n\r menu  will work.  The file  menu is meant  to strictly  work only for"},
          {"\n\r Requests.\n\r"},
      }},
      {"CHKHELP", true, kBlue, true, {
          {"\n\r\n\r [ Check Requests ]"},
          {"\n\r This command will allow you to view all of the request slips that"},
          {"\n\r were sent to you.  If no requests exist then the  file menu is of",
           "\n\r were sent to you.  If no requests exist then the file menu is of"},
          {"\n\r no use to you...\n\r"},
      }},
  };
  return kScreens;
}

}  // namespace

// The range is checked by an assert, which is absent when NDEBUG is defined, so callers must pass
// a real topic and never kHelpTopicCount. A change in the number of topics stops the build at the
// static_assert, a reminder to change the table along with the enum.
const HelpScreen& help_screen(HelpTopic topic) {
  assert(topic >= 0 && topic < kHelpTopicCount);
  static_assert(kHelpTopicCount == 16, "sixteen help screens");
  return screens()[topic];
}

// Builds a new list on each call and leaves the table untouched. The closing line is a separate
// last entry, so a screen of three lines gives four entries.
std::vector<std::string> help_screen_text(HelpTopic topic, bool colour) {
  const HelpScreen& screen = help_screen(topic);
  std::vector<std::string> text;
  for (const HelpLine& line : screen.lines) {
    // The plain form ignores colour_source. Codes written into a plain line go out with it, as in
    // the title of CREATEHELP.
    if (!colour) {
      text.push_back(line.plain);
      continue;
    }
    // A second string replaces the whole line, not just the words that differ. In LDBHELP the last
    // line's source adds a line break, which only colour callers get.
    std::string source = line.colour_source != nullptr ? line.colour_source : line.plain;
    // Nothing has been added yet on the first pass, so an empty list marks the title. This relies
    // on each pass adding exactly one entry.
    if (text.empty()) {
      // The two colours are swapped between the kinds of title: "[ Edit Listing ]" gets blue
      // brackets and white words, "[ Check Requests ]" white brackets and blue words. A title that
      // already holds codes, such as the colour source in ULHELP, is returned by colour_title as
      // it is, and these choices have no effect on it.
      Colour frame = screen.white_frame ? Colour::kBrightWhite : Colour::kBrightBlue;
      Colour words = screen.white_frame ? Colour::kBrightBlue : Colour::kBrightWhite;
      text.push_back(colour_title(source, frame, words));
    } else {
      // Each line is coloured on its own, with no colour carried over from the line before. The
      // screen's system_name matters only where "%s" occurs: in DISCONNECTHELP the name is cyan,
      // in GOBBSHELP blue.
      text.push_back(colour_body(source, screen.system_name));
    }
  }
  // end_in works on the last line, so the screen must have at least one, and it must run before
  // the closing line is added. The last line of RDHELP ends in a full stop, which already set
  // bright white, and the line break after it changes nothing, so no code is added there.
  if (colour) {
    // The closing line that follows shows in the body's last colour.
    end_in(Colour::kBrightWhite, &text.back());
    text.push_back(screen.file_menu ? kFileMenuColourClosing : kClosing);
  } else {
    // A plain caller gets the same closing line on every screen, those of the file menu included.
    text.push_back(kClosing);
  }
  return text;
}
