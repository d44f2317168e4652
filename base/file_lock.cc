#include "base/file_lock.h"

#include <map>

#include "base/file_lock_platform.h"

namespace {

// What this process has of one lock file.
struct Entry {
  LockFileHandle file = kNoLockFile;  // the locked file, while held
  int holders = 0;                    // FileLocks holding it
  int refusals = 0;                   // FileLocks alive that could not have it
  Status reason;                      // why the latest of those could not
};

std::map<std::string, Entry>& entries() {
  static std::map<std::string, Entry> by_path;
  return by_path;
}

}  // namespace

std::string lock_file_path(const std::string& path) {
  std::string::size_type slash = path.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return "." + path + ".lock";
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".lock";
}

FileLock::FileLock(const std::string& path) : lock_path_(lock_file_path(path)) {
  Entry& e = entries()[lock_path_];
  if (e.holders == 0) e.file = take_lock_file(lock_path_, &status_);
  if (status_.ok()) {
    ++e.holders;
  } else {
    ++e.refusals;
    e.reason = status_;
  }
}

FileLock::~FileLock() {
  auto it = entries().find(lock_path_);
  Entry& e = it->second;
  if (held()) {
    if (--e.holders == 0) {
      release_lock_file(e.file);
      e.file = kNoLockFile;
    }
  } else {
    --e.refusals;
  }
  if (e.holders == 0 && e.refusals == 0) entries().erase(it);
}

Status FileLock::refusal(const std::string& path) {
  auto it = entries().find(lock_file_path(path));
  if (it == entries().end() || it->second.holders > 0 || it->second.refusals == 0) {
    return Status();
  }
  return it->second.reason;
}
