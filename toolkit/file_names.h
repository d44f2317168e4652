// Finding files the way DOS did: names matched without regard to letter
// case, names beginning with a dot hidden.

#ifndef VORNIX_TOOLKIT_FILE_NAMES_H_
#define VORNIX_TOOLKIT_FILE_NAMES_H_

#include <string>

// Looks for `path` (a bare name or one with a directory part; only the last
// part is matched without regard to case) and returns the path of the
// regular file found, or "" when there is none.  An exact match wins over
// others; a name beginning with a dot is never found.
std::string find_file_nocase(const std::string& path);

#endif  // VORNIX_TOOLKIT_FILE_NAMES_H_
