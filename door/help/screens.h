// The sixteen help screens as data: fourteen topics of the main help and
// two of the file menu's help.  Each screen is its plain lines; the colour
// form is built from them (door/help/colouring.h), so the two forms always
// carry the same words.

#ifndef VORNIX_DOOR_HELP_SCREENS_H_
#define VORNIX_DOOR_HELP_SCREENS_H_

#include <string>
#include <vector>

#include "door/help/colouring.h"

enum HelpTopic {
  // The main help's topics.
  kLdbHelp,
  kEditHelp,
  kRdHelp,
  kRequestHelp,
  kFileHelp,
  kGoBbsHelp,
  kToggleHelp,
  kYlHelp,
  kSearchHelp,
  kViewHelp,
  kPageHelp,
  kDisconnectHelp,
  kCreateHelp,
  kInfoHelp,
  // The file menu's help topics.
  kUlHelp,
  kChkHelp,
  kHelpTopicCount
};

// One line of a screen, an od_printf text beginning "\n\r"; "%s" stands for
// the system name.  `colour_source`, when set, is what the colour form is
// built from in place of `plain`: the few lines whose colour form reads a
// little differently.
struct HelpLine {
  const char* plain;
  const char* colour_source = nullptr;
};

struct HelpScreen {
  const char* name;           // "LDBHELP"
  bool white_frame;           // colour title: brackets bright white, title bright blue
  Colour system_name;         // colour of the system name in the colour form
  bool file_menu;             // one of the file menu's screens (its own closing line)
  std::vector<HelpLine> lines;  // the first is the title
};

// REQUIRES: topic < kHelpTopicCount.
const HelpScreen& help_screen(HelpTopic topic);

// What a screen sends, one entry per output operation: its lines in the
// plain or the colour form, then the closing line.  "%s" is still in place.
std::vector<std::string> help_screen_text(HelpTopic topic, bool colour);

#endif  // VORNIX_DOOR_HELP_SCREENS_H_
