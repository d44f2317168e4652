/*
 * Prepares a door's directory and plays a caller's session against the running program.
 * prepare_door_dir comes first, as it writes the configuration and drop file; the Launch from
 * vnx_launch then starts a Run, which to_main_menu and play_full_session drive. Both work by
 * waiting for a prompt before sending its key, so they stay in step with the program without fixed
 * delays.
 */
#include "bench/session_script.h"

#include <cstdio>
#include <cstring>

#include "common/records.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

void prepare_door_dir(const std::string& dir, const std::string& user, int emulation) {
  support::write_file(dir + "/VNXCFG.DAT", support::default_config());
  support::write_file(dir + "/DOOR32.SYS", support::door32(2, 3, user, 60, emulation));
}

// The directory is both the argument and the working directory. line_on_fd3 keeps its default, so
// the line is descriptor 3.
Launch vnx_launch(const std::string& dir) {
  Launch launch;
  launch.program = support::program("vnx");
  launch.args = {dir};
  launch.dir = dir;
  return launch;
}

bool to_main_menu(Run* door) {
  // The match is case-sensitive, so this opening prompt is distinct from the "Press any key to
  // continue..." handled below.
  if (!door->expect("Press Any Key To Continue")) return false;
  door->send(" ");
  // The screens before the menu may come in any number and order; each is answered until
  // "Command:" shows. A timeout or end of file gives -1 and ends in the default case.
  for (;;) {
    switch (door->expect_any({"Command:", "Press any key to continue...", "(D)ownload",
                              "(S)kip Slips"})) {
      case 0: return true;
      case 1: door->send(" "); break;
      case 2: door->send("c"); break;
      case 3: door->send("c"); break;
      default: return false;
    }
  }
}

// Writes nothing if the file cannot be opened. With present_every at 4, records 4, 8, 12 and so on
// also get a file on disk; at 0 or below none do.
void write_list_file(const std::string& dir, long records, int present_every,
                     const std::string& owner) {
  std::string path = dir + "/LIST1.LST";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::string rule = "\r\n\r " + std::string(74, '-');
  std::fprintf(f, "%s\r\n\r Current Listing belongs to %s%s", rule.c_str(), owner.c_str(),
               rule.c_str());
  for (long i = 1; i <= records; ++i) {
    char name[32], size[24], desc[80];
    std::snprintf(name, sizeof name, "F%07ld.ZIP", i);
    std::snprintf(size, sizeof size, "%ld", 1000 + i % 9000);
    std::snprintf(desc, sizeof desc, "File number %ld of the board's archive", i);
    // The columns are 13, 8 and 49 wide; a name such as F0000004.ZIP takes 12, which leaves a
    // blank after it.
    std::fprintf(f, "\r\n\r%-13s%-8s%-49s", name, size, desc);
    if (present_every > 0 && i % present_every == 0) {
      // The file's real length is i % 5000, not the size listed: record 4 is listed as 1004 bytes
      // and holds 4.
      support::write_file(dir + "/" + name, std::string(static_cast<std::size_t>(i % 5000), 'x'));
    }
  }
  std::fclose(f);
}


namespace {

// Sends `keys` once `prompt` shows; false when it does not.
bool step(Run* door, const char* prompt, const char* keys) {
  if (!door->expect(prompt)) return false;
  door->send(keys);
  return true;
}

}  // namespace

// *peak_kib stays -1 unless the whole walk succeeds, which is how a caller can tell that it broke
// off.
void play_full_session(Run* door, const std::string& dir, long* peak_kib) {
  *peak_kib = -1;
  // A board with an owner and a list, where the caller creates a listing,
  // adds a file, views a list, searches, requests, looks at the file menu
  // and help, and leaves.
  if (!support::file_exists(dir + "/VNX.DAT")) {
    // An existing VNX.DAT leaves both files as they are. Otherwise the list gets 200 records, 20
    // of them with a file on disk.
    support::write_file(dir + "/VNX.DAT", support::owner_directory({"Bob Owner"}));
    write_list_file(dir, 200, 10, "Bob Owner");
  }
  if (!to_main_menu(door)) return;
  door->send("l");
  // The chain stops at the first prompt that fails to show, and no later key is sent. As the mark
  // moves past each match, every "VNX (Time" here stands for a newly shown menu.
  bool ok = step(door, "VNX (Time", "c") && step(door, "(Y/n):", "y") &&
            step(door, "VNX (Time", "e") && step(door, "Add Some? (Y/n):", "y") &&
            step(door, "(Q)uit ->", "a") && step(door, "Enter FileName :", "mine.zip\r") &&
            step(door, "Approx. Size :", "100\r") && step(door, "1 Line Desc. 1 :", "mine\r") &&
            step(door, "Add More? (Y/n):", "n") &&
            step(door, "Press any key to continue...", " ") &&
            step(door, "VNX (Time", "v") && step(door, "Which List (1-15):", "1\r") &&
            step(door, "Press any key to continue...", " ") &&
            step(door, "VNX (Time", "s") && step(door, "Enter User Name/Handle :", "bob owner\r") &&
            step(door, "View Users Listing? (Y/", "n") &&
            step(door, "VNX (Time", "r") && step(door, "option (L)ist (Q)uit :", "l") &&
            step(door, "to request from? ", "1\r") && step(door, "(Y/n):", "y") &&
            step(door, "Enter File To Request:", "wanted.zip\r") &&
            step(door, "Press any key to continue...", " ") &&
            step(door, "Request Another? (Y/n):", "n") &&
            step(door, "Press any key to continue...", " ") &&
            step(door, "VNX (Time", "y") && step(door, "VNX (Time", "f") &&
            step(door, "Files (Time", "q") && step(door, "VNX (Time", "h") &&
            step(door, "Enter Help Topic :", "r") &&
            step(door, "Press any key to continue...", " ") &&
            step(door, "Enter Help Topic :", "q") && step(door, "VNX (Time", "i") &&
            step(door, "Press Any Key To Continue.", " ");
  // Memory is read at the menu, while the program is still alive, and only then is the last key
  // sent.
  if (ok && door->expect("VNX (Time")) {
    *peak_kib = door->peak_rss_kib();
    door->send("g");
  }
}
