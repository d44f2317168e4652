/*
 * Keeps, hands out and clears broken-off uploads on POSIX systems. Each operation opens the store
 * once and works relative to that descriptor, so swapping the directory's path midway cannot
 * redirect it. Callers' names pass plain_name before the store is opened. Partials move by rename,
 * which fails across filesystems.
 */
#include "common/partial_uploads.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/records.h"

namespace {

// The store, opened without following a link; -1 when it is not there
// (or is not a directory of ours).  `make`: created when missing.
int open_store(bool make) {
  if (make && mkdir(kPartialUploadDir, 0700) != 0 && errno != EEXIST) return -1;
  const int fd = open(kPartialUploadDir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
    close(fd);
    return -1;
  }
  // A mode of 0755 leaves 0055 under this mask, so group and other access is taken away.
  if ((st.st_mode & 0077) != 0) fchmod(fd, 0700);
  return fd;
}

// A slash could lead the *at calls out of the store, and an absolute path would ignore its
// descriptor.
bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

bool take_partial_upload(const std::string& file, const std::string& to) {
  if (!plain_name(file)) return false;
  const int store = open_store(false);
  if (store < 0) return false;
  struct stat st;
  // The rename comes last, so a failed check moves nothing. An age of exactly 604800 seconds still
  // passes, agreeing with the sweep's strict comparison.
  bool ok = fstatat(store, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_mtime + kPartialUploadLifetime >= time(nullptr) &&
            renameat(store, file.c_str(), AT_FDCWD, to.c_str()) == 0;
  close(store);
  return ok;
}

bool keep_partial_upload(const std::string& from, const std::string& file) {
  if (!plain_name(file)) return false;
  const int store = open_store(true);
  if (store < 0) return false;
  const bool ok = renameat(AT_FDCWD, from.c_str(), store, file.c_str()) == 0;
  close(store);
  return ok;
}

void drop_partial_upload(const std::string& file) {
  if (!plain_name(file)) return;
  const int store = open_store(false);
  if (store < 0) return;
  unlinkat(store, file.c_str(), 0);
  close(store);
}

void sweep_partial_uploads(const PartialNamed& named) {
  const int store = open_store(false);
  if (store < 0) return;
  // closedir also closes the descriptor behind the listing, so a duplicate is listed and `store`
  // stays open for unlinkat.
  const int listed = dup(store);
  DIR* d = listed >= 0 ? fdopendir(listed) : nullptr;
  if (d == nullptr) {
    if (listed >= 0) close(listed);
    close(store);
    return;
  }
  // Names are collected first so that nothing is unlinked while readdir is still walking the
  // directory.
  std::vector<std::string> expired;
  const time_t now = time(nullptr);
  while (dirent* e = readdir(d)) {
    struct stat st;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (fstatat(store, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    const std::string name = e->d_name;
    // An empty `named` must not be called, as std::function would throw; age alone then decides.
    if (partial_upload_expired(static_cast<std::int64_t>(now - st.st_mtime), named != nullptr,
                               named != nullptr && named(name))) {
      expired.push_back(name);
    }
  }
  closedir(d);
  for (const std::string& name : expired) unlinkat(store, name.c_str(), 0);
  close(store);
}
