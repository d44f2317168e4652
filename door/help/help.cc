// Help: the sysop's own help screen or the topic menu; the file menu's
// help; the sixteen screen operations.

#include "door/help/help.h"

#include <cstring>
#include <string>

#include "door/display.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"

namespace {

// The topic menu's keys, as od_get_answer returns them.
constexpr char kTopicKeys[] = "LE?RFGTYSVPDCIQ\r";
// Enter is not among these keys, unlike in the main topic menu, so 'Q' is the key for leaving
// without a screen.
constexpr char kFileTopicKeys[] = "UQC";

// Ties a menu key to the function that shows its screen, so Help can find the screen by a search
// instead of a long switch.
struct Topic {
  char key;
  void (*show)();
};

// 'Q' and Enter have no entry because Help returns on them before it searches. A new topic needs
// its key here, in kTopicKeys and in the menu text.
constexpr Topic kMainTopics[] = {
    {'L', LDBHELP},    {'E', EDITHELP},   {'?', RDHELP},         {'R', REQUESTHELP},
    {'F', FILEHELP},   {'G', GOBBSHELP},  {'T', TOGGLEHELP},     {'Y', YLHELP},
    {'S', SEARCHHELP}, {'V', VIEWHELP},   {'P', PAGEHELP},       {'D', DISCONNECTHELP},
    {'C', CREATEHELP}, {'I', INFOHELP},
};

// "%s" in a help line, replaced by the system name.
std::string with_system_name(const std::string& line) {
  // Only the first "%s" is replaced, and a line without one comes back unchanged. In "back to
  // %s..." the name goes in at `at`, and the text resumes two characters later with "...".
  std::string::size_type at = line.find("%s");
  if (at == std::string::npos) return line;
  return line.substr(0, at) + od_harmless(od_control.system_name) + line.substr(at + 2);
}

// Each call to styled gives a row twice, plain and then with colour codes, so a change of wording
// or spacing has to be made in both. The last row's colour form ends in bright white, which leaves
// that colour in force for the prompt Help prints next.
void show_topic_menu() {
  styled(kNoAttr, "\n\r\n\r [ Choose Help Topic ]\n\r",
         "\n\r\n\r `bright blue`[ `bright yellow`Choose Help Topic `bright blue`]\n\r");
  styled(kNoAttr, "\n\r [L]oad Databases       [Y]our Slip's",
         "\n\r `bright white`[`bright yellow`L`bright white`]`bright blue`oad Databases       "
         "`bright white`[`bright yellow`Y`bright white`]`bright blue`our Listings");
  styled(kNoAttr, "\n\r [E]dit Listing         [S]earch User",
         "\n\r `bright white`[`bright yellow`E`bright white`]`bright blue`dit Listing         "
         "`bright white`[`bright yellow`S`bright white`]`bright blue`earch User");
  styled(kNoAttr, "\n\r [?]Re Display          [V]iew Listings",
         "\n\r `bright white`[`bright yellow`?`bright white`]`bright blue`Re Display          "
         "`bright white`[`bright yellow`V`bright white`]`bright blue`iew Listings");
  styled(kNoAttr, "\n\r [R]equest File(s)      [P]age SysOp",
         "\n\r `bright white`[`bright yellow`R`bright white`]`bright blue`equest File(s)      "
         "`bright white`[`bright yellow`P`bright white`]`bright blue`age SysOp");
  styled(kNoAttr, "\n\r [F]ile Menu            [D]isconnect",
         "\n\r `bright white`[`bright yellow`F`bright white`]`bright blue`ile Menu            "
         "`bright white`[`bright yellow`D`bright white`]`bright blue`isconnect");
  styled(kNoAttr, "\n\r [G]o to BBs            [C]reate Listing",
         "\n\r `bright white`[`bright yellow`G`bright white`]`bright blue`o to BBs            "
         "`bright white`[`bright yellow`C`bright white`]`bright blue`reate Listing");
  styled(kNoAttr, "\n\r [T]oggle Pause         [I]nformation\n\r",
         "\n\r `bright white`[`bright yellow`T`bright white`]`bright blue`oggle Pause         "
         "`bright white`[`bright yellow`I`bright white`]`bright blue`nformation\n\r"
         "`bright white`");
}

void show_file_topics() {
  styled(kNoAttr, "\n\r\n\r Available Commands...",
         "\n\r\n\r `bright yellow`Available Commands`bright white`...");
  // The rule under the heading: 21 horizontal line characters.
  styled(kNoAttr, "\n\r %s", "\n\r `bright blue`%s",
         "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
  styled(kNoAttr, "\n\r (U)pload Request",
         "\n\r `bright blue`(`bright white`U`bright blue`)`bright yellow`pload Request");
  styled(kNoAttr, "\n\r (Q)uit To Main",
         "\n\r `bright blue`(`bright white`Q`bright blue`)`bright yellow`uit To Main");
  styled(kNoAttr, "\n\r (C)heck Requests",
         "\n\r `bright blue`(`bright white`C`bright blue`)`bright yellow`heck Requests");
  styled(kNoAttr, "\n\r\n\r Choose Help Topic :",
         "\n\r\n\r `bright blue`Choose Help Topic `bright white`:`white`");
}

// The sysop's help screen, when Config.HelpFile names one that can be sent.
bool send_sysop_help() {
  // The field may be filled to its full width with no terminator, so the copy has one byte more
  // than the field and strnlen never reads past the field's end.
  char name[sizeof Config.HelpFile + 1];
  std::size_t n = strnlen(Config.HelpFile, sizeof Config.HelpFile);
  std::memcpy(name, Config.HelpFile, n);
  name[n] = '\0';
  // An empty name is never sent. False, for an empty name or a failed send, makes Help fall back
  // to the topic menu.
  return name[0] != '\0' && od_send_file(name);
}

}  // namespace

void show_help_screen(HelpTopic topic) {
  for (const std::string& line : help_screen_text(topic, colour_caller())) {
    // The finished line is passed as an argument and not as the format, so a percent sign in the
    // system name is printed as it stands.
    od_printf("%s", with_system_name(line).c_str());
  }
  od_get_key(true);
}

// These wrappers take no arguments so that their addresses fit Topic::show; File_Help calls the
// last two directly.
void LDBHELP() { show_help_screen(kLdbHelp); }
void EDITHELP() { show_help_screen(kEditHelp); }
void RDHELP() { show_help_screen(kRdHelp); }
void REQUESTHELP() { show_help_screen(kRequestHelp); }
void FILEHELP() { show_help_screen(kFileHelp); }
void GOBBSHELP() { show_help_screen(kGoBbsHelp); }
void TOGGLEHELP() { show_help_screen(kToggleHelp); }
void YLHELP() { show_help_screen(kYlHelp); }
void SEARCHHELP() { show_help_screen(kSearchHelp); }
void VIEWHELP() { show_help_screen(kViewHelp); }
void PAGEHELP() { show_help_screen(kPageHelp); }
void DISCONNECTHELP() { show_help_screen(kDisconnectHelp); }
void CREATEHELP() { show_help_screen(kCreateHelp); }
void INFOHELP() { show_help_screen(kInfoHelp); }
void ULHELP() { show_help_screen(kUlHelp); }
void CHKHELP() { show_help_screen(kChkHelp); }

// The sysop's own screen replaces the topic menu completely: once it has been sent, one key press
// ends Help. Otherwise the menu comes back after each topic until the caller picks 'Q' or Enter.
void Help() {
  if (send_sysop_help()) {
    od_set_attrib(15);
    od_printf("\n\r Press any key to continue...");
    od_get_key(true);
    return;
  }
  od_set_attrib(11);
  for (;;) {
    show_topic_menu();
    od_printf("\n\r Enter Help Topic :");
    char key = od_get_answer(kTopicKeys);
    od_printf("%c", key);
    if (key == 'Q' || key == '\r') return;
    // For 'V' the search reaches VIEWHELP, which shows its screen and waits for a key, and then
    // the outer loop draws the menu again.
    for (const Topic& topic : kMainTopics) {
      if (topic.key == key) topic.show();
    }
  }
}

// Runs once without a loop: after one topic, or at once on 'Q', control goes back to the code that
// called it.
void File_Help() {
  show_file_topics();
  char key = od_get_answer(kFileTopicKeys);
  od_printf("%c", key);
  if (key == 'U') ULHELP();
  if (key == 'C') CHKHELP();
}
