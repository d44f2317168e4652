// Which file names the door's file traffic (requests, uploads, downloads,
// the search of the working directory) may carry.
//
// Such a name is a plain name of a file in the working directory: no
// drive, no directory part, no wildcard, no blank or control character, not
// hidden (a leading dot), not starting with "-" (it would read as an
// option to a transfer program), at most 12 characters.  So that a door
// directory moves between systems unharmed, a name is also refused on
// every system where Windows would take it as another: a device name
// (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$, CONOUT$, with
// any extension, in any letter case), a name ending in a dot (Windows
// drops it: "SLIPS.DAT." opens SLIPS.DAT), and any name with a '~' (a
// short alias such as "VNXDAT~1.LOC" reaches a hidden file) or a ':' (a
// stream of another file).  The door's own
// files are never part of the traffic: its data and list files, its screen
// files, its programs, the BBS's drop files, and the kinds of file a door
// leaves beside them on any node: session logs (*.LOG), lock and temporary
// files (*.LCK, *.LOCK, *.TMP, and every hidden name) and Synchronet's
// HANGUP.NOW.
//
// A file the traffic carries is a regular file in the working directory
// itself: never a symbolic link (which could point outside it), never an
// executable (a script or program the sysop keeps there).

#ifndef VORNIX_DOOR_FILE_RULES_H_
#define VORNIX_DOOR_FILE_RULES_H_

#include <string>

enum class NameCheck {
  kOk,
  kEmpty,
  kTooLong,    // more than 12 characters
  kNotPlain,   // a path, wildcard, blank, control character, hidden or dash name
  kReserved,   // a device name on Windows, or a name ending in a dot
  kDoorFile,   // one of the door's own files
};

// Checks `name` as a file name for the door's file traffic.
NameCheck check_traffic_name(const std::string& name);

// Whether `name` (a bare name, any letter case) is one of the door's own files.
bool door_owns_file(const std::string& name);

// The path of the file of the working directory that the traffic may
// carry under `name` (matched without regard to case), or "" when there is
// none: the name must pass check_traffic_name, and the file found must be a
// regular file, not a link, with no execute permission.
std::string find_traffic_file(const std::string& name);

// Tells the caller why a typed file name was refused (`why` is not kOk
// or kEmpty).
void refuse_name(NameCheck why);

#endif  // VORNIX_DOOR_FILE_RULES_H_
