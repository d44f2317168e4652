// Which file names the door's file traffic (requests, uploads, downloads,
// the search of the working directory) may carry.
//
// Such a name is a plain name of a file in the working directory: no
// drive, no directory part, no wildcard, no blank or control character, not
// hidden (a leading dot), not starting with "-" (it would read as an
// option to a transfer program), at most 12 characters.  The door's own
// files are never part of the traffic: its data and list files, its screen
// files, its programs, the BBS's drop files and the session log.

#ifndef VORNIX_DOOR_FILE_RULES_H_
#define VORNIX_DOOR_FILE_RULES_H_

#include <string>

enum class NameCheck {
  kOk,
  kEmpty,
  kTooLong,    // more than 12 characters
  kNotPlain,   // a path, wildcard, blank, control character, hidden or dash name
  kDoorFile,   // one of the door's own files
};

// Checks `name` as a file name for the door's file traffic.
NameCheck check_traffic_name(const std::string& name);

// Whether `name` (a bare name, any letter case) is one of the door's own files.
bool door_owns_file(const std::string& name);

#endif  // VORNIX_DOOR_FILE_RULES_H_
