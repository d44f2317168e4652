/*
 * Resolves a name to a regular file, trying the exact spelling before ones that differ only in
 * case. When that fails, find_file_nocase scans the directory anew, while DirectoryNames groups
 * the entries by upper-cased name once and answers from that table. Both check the file type at
 * lookup time, so an entry deleted since the table was built is not returned.
 */
#include "toolkit/file_names.h"
#include "toolkit/toolkit.h"
#include "base/text.h"

#include <dirent.h>
#include <sys/stat.h>

namespace odk {

namespace {

bool is_regular(const std::string& path, Links links = Links::kRefuse) {
  struct stat st;
  int r = links == Links::kFollow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  return r == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string find_file_nocase(const std::string& path, Links links) {
  std::string::size_type slash = path.rfind('/');
  // For "/a" the directory is "/", not an empty string; for "x/a" it is "x".
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name[0] == '.') return "";
  std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  if (is_regular(path, links)) return path;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return "";
  std::string found;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (!same_ignoring_case(e->d_name, name.c_str())) continue;
    std::string candidate = prefix + e->d_name;
    // A matching directory or refused link does not end the search, as a later entry may still
    // qualify.
    if (is_regular(candidate, links)) {
      found = candidate;
      break;
    }
  }
  closedir(d);
  return found;
}


void DirectoryNames::load() {
  // Set before the open, so a directory that cannot be read is not tried again and later lookups
  // return "".
  loaded_ = true;
  DIR* d = opendir(dir_.empty() ? "." : dir_.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    by_upper_[ascii_upper(e->d_name)].push_back(e->d_name);
  }
  closedir(d);
}

std::string DirectoryNames::find(const std::string& name) {
  if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos) return "";
  if (!loaded_) load();
  auto it = by_upper_.find(ascii_upper(name));
  if (it == by_upper_.end()) return "";
  std::string prefix = dir_.empty() ? "" : dir_ + "/";
  // An exact match wins over the others, as in find_file_nocase.
  for (const std::string& n : it->second) {
    if (n == name && is_regular(prefix + n)) return prefix + n;
  }
  for (const std::string& n : it->second) {
    if (is_regular(prefix + n)) return prefix + n;
  }
  return "";
}

}  // namespace odk

std::string od_find_file(const std::string& path) { return odk::find_file_nocase(path); }
