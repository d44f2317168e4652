// What a directory holds and what a name in it is, as the toolkit's file
// lookups see them.

#ifndef VORNIX_TOOLKIT_DIRECTORY_H_
#define VORNIX_TOOLKIT_DIRECTORY_H_

#include <string>
#include <vector>

#include "base/links.h"

namespace odk {

// The names in directory `dir`, in the order the directory gives them
// ("." and ".." among them).  False, with *names empty, when the directory
// cannot be read.
bool list_directory(const std::string& dir, std::vector<std::string>* names);

// Whether `path` is a regular file; with Links::kRefuse a symbolic link is
// not one.  *size, when asked for, gets its size in bytes.
bool is_regular_file(const std::string& path, Links links, long long* size = nullptr);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_DIRECTORY_H_
