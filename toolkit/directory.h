// What a directory holds and what a name in it is, as the toolkit's file
// lookups see them.

#ifndef VORNIX_TOOLKIT_DIRECTORY_H_
#define VORNIX_TOOLKIT_DIRECTORY_H_

#include <string>
#include <vector>

#include "base/links.h"

namespace odk {

// The names in directory `dir`, in the order the directory gives them
// ("." and ".." among them).  False, with *names empty and the system's
// reason in *reason when asked for, when the directory cannot be read.
bool list_directory(const std::string& dir, std::vector<std::string>* names,
                    std::string* reason = nullptr);

// What a name leads to, links followed to their end.
struct NameLook {
  bool exists = false;     // something is there
  bool directory = false;  // and it is a directory
  bool missing = false;    // nothing is there by that name (not merely unreachable)
  std::string reason;      // why it could not be looked at, when it could not
};
NameLook look_at_name(const std::string& path);

// Whether `path` is a regular file; with Links::kRefuse a symbolic link is
// not one.  *size, when asked for, gets its size in bytes.
bool is_regular_file(const std::string& path, Links links, long long* size = nullptr);

// The last part of `path` spelled as the directory holds it.  Where the
// system matches names without regard to case (Windows), "REPORT.ZIP" may
// reach a file held as "report.zip"; elsewhere a name reaches only itself.
// The name as given when nothing is there by it.
std::string name_as_held(const std::string& path);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_DIRECTORY_H_
