// Bytes on the line for the main menu in both styles, as it is shown
// again after a command (here ?, Re-Display), the attribute left by the
// menu before it.

#include <unistd.h>

#include <cstring>

#include "bench/capture.h"
#include "bench/screen_cost.h"
#include "door/vornix.h"

namespace {

Captured menu_twice(CallerStyle style) {
  if (chdir(scratch_dir().c_str()) != 0) return Captured();
  std::memset(&Config, 0, sizeof Config);
  std::strcpy(Config.ExitFile, "NOEXIT");
  // The menu, ? (the menu again), G (back to the BBS).
  return capture(style, keys_of("?G"), Run_Main);
}

int register_menu() {
  for (CallerStyle style : {CallerStyle::kAnsi, CallerStyle::kPlain}) {
    register_screen({"main menu", "Run_Main", style, [style] { return menu_twice(style); }, {1}});
  }
  return 0;
}
const int registered = register_menu();

}  // namespace
