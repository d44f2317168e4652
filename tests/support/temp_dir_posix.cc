#include "tests/support/temp_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace support {
namespace {

// Invariant: a directory is made writable before its entries go, so that
// a test that took the write bit away still leaves nothing behind.
void remove_tree(const std::string& path) {
  chmod(path.c_str(), 0700);
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string full = path + "/" + name;
      struct stat st;
      if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        remove_tree(full);
      } else {
        unlink(full.c_str());
      }
    }
    closedir(d);
  }
  rmdir(path.c_str());
}

std::string current_dir() {
  char buf[4096];
  return getcwd(buf, sizeof buf) != nullptr ? buf : "/";
}

}  // namespace

TempDir::TempDir() {
  char tmpl[] = "/tmp/vnxtest.XXXXXX";
  char* p = mkdtemp(tmpl);
  if (p == nullptr) abort();
  path_ = p;
}

TempDir::~TempDir() { remove_tree(path_); }

InTempDir::InTempDir() : old_cwd_(current_dir()) {
  if (chdir(dir_.path().c_str()) != 0) abort();
}

InTempDir::~InTempDir() {
  if (chdir(old_cwd_.c_str()) != 0) {
    // Nowhere better to go: the directory below is removed all the same.
  }
}

}  // namespace support
