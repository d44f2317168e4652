// Directories and names on this platform's calls.

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <cstring>

#include "toolkit/directory.h"

namespace odk {

// Answers directory and name lookups straight from the file system, keeping no state between
// calls, so an answer holds only for the moment it was taken.
bool list_directory(const std::string& dir, std::vector<std::string>* names,
                    std::string* reason) {
  names->clear();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    if (reason != nullptr) *reason = std::strerror(errno);
    return false;
  }
  while (dirent* e = readdir(d)) names->push_back(e->d_name);
  closedir(d);
  return true;
}

bool is_regular_file(const std::string& path, Links links, long long* size) {
  struct stat st;
  // lstat describes a link itself, so under kRefuse a link fails the S_ISREG test even when it
  // leads to a regular file.
  int r = links == Links::kFollow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  if (r != 0 || !S_ISREG(st.st_mode)) return false;
  if (size != nullptr) *size = static_cast<long long>(st.st_size);
  return true;
}

std::string name_as_held(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

NameLook look_at_name(const std::string& path) {
  NameLook look;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    look.exists = true;
    look.directory = S_ISDIR(st.st_mode);
  } else {
    // stat follows links, so a dangling link also counts as missing; an error such as EACCES
    // leaves both exists and missing false.
    look.missing = errno == ENOENT;
    look.reason = std::strerror(errno);
  }
  return look;
}

}  // namespace odk
