#include "transfer/receive_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace dsz {
namespace {

// Deeper than any path a ZModem or YModem header can carry.
constexpr int kMaxDepth = 256;

// What a walk of the directory found.
struct Contents {
  std::vector<std::string> files;  // regular files, paths relative to the directory
  int others = 0;                  // entries that are neither files nor directories
  bool failed = false;             // a directory could not be read
};

// Entry names of the directory open on `fd`, "." and ".." left out.
// Takes over `fd`.
bool list_entries(int fd, std::vector<std::string>* names) {
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return false;
  }
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names->push_back(e->d_name);
    }
  }
  closedir(d);
  return true;
}

int open_dir_at(int parent, const char* name) {
  return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void walk(int dir_fd, const std::string& prefix, int depth, Contents* out) {
  std::vector<std::string> names;
  if (depth > kMaxDepth || !list_entries(dup(dir_fd), &names)) {
    out->failed = true;
    return;
  }
  for (const auto& name : names) {
    struct stat st;
    if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      out->failed = true;
    } else if (S_ISREG(st.st_mode)) {
      out->files.push_back(prefix + name);
    } else if (S_ISDIR(st.st_mode)) {
      fchmodat(dir_fd, name.c_str(), 0700, 0);
      const int sub = open_dir_at(dir_fd, name.c_str());
      if (sub < 0) {
        out->failed = true;
      } else {
        walk(sub, prefix + name + "/", depth + 1, out);
        close(sub);
      }
    } else {
      ++out->others;
    }
  }
}

// Removes everything inside the directory open on `dir_fd`.
void remove_contents(int dir_fd, int depth) {
  std::vector<std::string> names;
  if (depth > kMaxDepth || !list_entries(dup(dir_fd), &names)) return;
  for (const auto& name : names) {
    struct stat st;
    if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      fchmodat(dir_fd, name.c_str(), 0700, 0);
      const int sub = open_dir_at(dir_fd, name.c_str());
      if (sub >= 0) {
        remove_contents(sub, depth + 1);
        close(sub);
      }
      unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR);
    } else {
      unlinkat(dir_fd, name.c_str(), 0);
    }
  }
}

// Moves `from` to `to` unless `to` exists.  errno is EEXIST when it does.
bool move_no_replace(const std::string& from, const std::string& to) {
#if defined(RENAME_NOREPLACE)
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
  // Where the file system cannot rename without replacing: a hard link
  // fails when `to` exists, and then the old name goes.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

}  // namespace

bool ReceiveDir::create(std::string* error) {
  char templ[] = ".dsz-XXXXXX";
  if (mkdtemp(templ) == nullptr) {
    *error = std::string("cannot make a receive directory here: ") + std::strerror(errno);
    return false;
  }
  name_ = templ;
  chmod(templ, 0700);
  return true;
}

bool ReceiveDir::take_file(const std::string& target, std::string* error) {
  const int fd = open_dir_at(AT_FDCWD, name_.c_str());
  if (fd < 0) {
    *error = std::string("cannot read the receive directory: ") + std::strerror(errno);
    return false;
  }
  Contents found;
  walk(fd, "", 0, &found);
  close(fd);
  if (!one_file_found(found.files.size(), found.others, found.failed, error)) return false;
  const std::string path = name_ + "/" + found.files[0];
  const mode_t mask = umask(0);
  umask(mask);
  if (chmod(path.c_str(), 0644 & ~mask) != 0) {
    *error = std::string("cannot set the received file's permissions: ") + std::strerror(errno);
    return false;
  }
  if (!move_no_replace(path, target)) {
    *error = errno == EEXIST ? target + " already exists; it was left as it was"
                             : "cannot store " + target + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void ReceiveDir::remove() {
  if (name_.empty()) return;
  const int fd = open_dir_at(AT_FDCWD, name_.c_str());
  if (fd >= 0) {
    remove_contents(fd, 0);
    close(fd);
  }
  rmdir(name_.c_str());
  name_.clear();
}

}  // namespace dsz
