// Bytes on the line for the help screens, the help menus and the credits
// screen, as a caller meets them: the topic menu, a topic key, its screen.

#include <unistd.h>

#include <cstring>
#include <string>

#include "bench/capture.h"
#include "bench/screen_cost.h"
#include "door/help/help.h"
#include "door/help/screens.h"
#include "door/vornix.h"

namespace {

// The main help's topic keys in the order of the screens.
constexpr char kMainKeys[] = "LE?RFGTYSVPDCI";

Captured run_in_scratch(CallerStyle style, const std::string& keys, void (*body)()) {
  if (chdir(scratch_dir().c_str()) != 0) return Captured();
  std::memset(&Config, 0, sizeof Config);
  std::strcpy(Config.HelpFile, "NOHELP");  // no sysop's screen: the topic menu
  return capture(style, keys_of(keys), body);
}

// Every main topic once: key, screen, a key back to the menu; then Q.
std::string all_topics() {
  std::string keys;
  for (const char* k = kMainKeys; *k; ++k) keys += std::string(1, *k) + " ";
  return keys + "Q";
}

int register_all() {
  for (CallerStyle style : {CallerStyle::kAnsi, CallerStyle::kPlain}) {
    auto help_run = [style] { return run_in_scratch(style, all_topics(), Help); };
    // Piece 0 is the first menu; topic k's screen is piece 2k+1 and the
    // menu shown again after it piece 2k+2.
    for (int t = 0; t < kUlHelp; ++t) {
      std::size_t piece = 2 * static_cast<std::size_t>(t) + 1;
      register_screen({"help screens", help_screen(static_cast<HelpTopic>(t)).name, style,
                       help_run, {piece}});
    }
    register_screen({"help topic menu", "menu", style, help_run, {0}});
    for (const char* key : {"U", "C"}) {
      HelpTopic topic = key[0] == 'U' ? kUlHelp : kChkHelp;
      register_screen({"help screens", help_screen(topic).name, style,
                       [style, key] { return run_in_scratch(style, std::string(key) + " ", File_Help); },
                       {1}});
    }
    register_screen({"file help menu", "menu", style,
                     [style] { return run_in_scratch(style, "Q", File_Help); }, {0}});
    register_screen({"credits screen", "Info", style,
                     [style] { return run_in_scratch(style, " ", Info); }, {0}});
  }
  return 0;
}

const int registered = register_all();

}  // namespace
