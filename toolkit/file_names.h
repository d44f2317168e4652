// Finding files the way DOS did: names matched without regard to letter
// case, names beginning with a dot hidden.  DOS had no links: unless a
// lookup asks to follow them, a symbolic link is never found, so a link
// laid in a directory cannot bring in a file from outside it.

#ifndef VORNIX_TOOLKIT_FILE_NAMES_H_
#define VORNIX_TOOLKIT_FILE_NAMES_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "base/links.h"

namespace odk {

// Looks for `path` (a bare name or one with a directory part; only the last
// part is matched without regard to case) and returns the path of the
// regular file found, or "" when there is none.  An exact match wins over
// others; a name beginning with a dot is never found.  With Links::kRefuse
// a name that is a symbolic link is not a regular file.
std::string find_file_nocase(const std::string& path, Links links = Links::kRefuse);

// The same lookups (links refused), many of them in one directory: the
// directory is read once, at the first lookup, so a long list costs one
// directory read rather than one per name.
class DirectoryNames {
 public:
  // `dir` is the directory's path, "" for the current one.
  explicit DirectoryNames(std::string dir) : dir_(std::move(dir)) {}

  // What find_file_nocase(dir + "/" + name) finds, for a bare `name`.
  std::string find(const std::string& name);

 private:
  void load();

  std::string dir_;
  bool loaded_ = false;
  std::unordered_map<std::string, std::vector<std::string>> by_upper_;
};

}  // namespace odk

#endif  // VORNIX_TOOLKIT_FILE_NAMES_H_
