// Directories and names on this platform's calls.

#include <dirent.h>
#include <sys/stat.h>

#include "toolkit/directory.h"

namespace odk {

bool list_directory(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  while (dirent* e = readdir(d)) names->push_back(e->d_name);
  closedir(d);
  return true;
}

bool is_regular_file(const std::string& path, Links links, long long* size) {
  struct stat st;
  int r = links == Links::kFollow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  if (r != 0 || !S_ISREG(st.st_mode)) return false;
  if (size != nullptr) *size = static_cast<long long>(st.st_size);
  return true;
}

}  // namespace odk
