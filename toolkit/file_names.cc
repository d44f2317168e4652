/*
 * Resolves a name to a regular file's path whatever its letter case, singly or many against one
 * remembered listing. A single lookup tries the path as written before scanning the directory. The
 * class scans at its first lookup only, so files created later are missed, while removed ones fail
 * the regular-file test made on each candidate.
 */
#include "toolkit/file_names.h"
#include "toolkit/toolkit.h"
#include "base/text.h"

#include "toolkit/directory.h"

namespace odk {

namespace {

bool is_regular(const std::string& path, Links links = Links::kRefuse) {
  return is_regular_file(path, links);
}

}  // namespace

std::string find_file_nocase(const std::string& path, Links links) {
  std::string::size_type slash = path.rfind('/');
  // For "/DOOR.SYS" the slash is at 0, so one character is kept and dir is "/", not empty.
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name[0] == '.') return "";
  std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  // The name as the directory holds it, though the system may have matched
  // it without regard to case.
  if (is_regular(path, links)) return prefix + name_as_held(path);
  std::vector<std::string> entries;
  list_directory(dir, &entries);
  for (const std::string& entry : entries) {
    if (entry[0] == '.') continue;
    if (!same_ignoring_case(entry.c_str(), name.c_str())) continue;
    std::string candidate = prefix + entry;
    if (is_regular(candidate, links)) return candidate;
  }
  return "";
}


void DirectoryNames::load() {
  // Set before the listing is read, so an empty or failed one is not tried again.
  loaded_ = true;
  std::vector<std::string> entries;
  list_directory(dir_.empty() ? "." : dir_, &entries);
  for (const std::string& entry : entries) {
    if (entry[0] == '.') continue;
    // Names differing only in case, such as Door.sys and DOOR.SYS, share one key and stay separate
    // candidates.
    by_upper_[ascii_upper(entry)].push_back(entry);
  }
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
