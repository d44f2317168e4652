#include "tests/support/temp_dir.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

namespace support {
namespace {

namespace fs = std::filesystem;

// "C:\x\y" as "C:/x/y", the form the programs join names onto.
std::string with_slashes(const fs::path& p) {
  std::string s = p.u8string();
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

// Invariant: read-only files are made writable before they go, so that a
// test that made one read-only still leaves nothing behind.
void remove_tree(const fs::path& path) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  fs::remove_all(path, ec);
}

}  // namespace

TempDir::TempDir() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) abort();
  std::random_device seed;
  std::mt19937 pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = base / ("vnxtest." + std::to_string(pick() % 1000000000u));
    if (fs::create_directory(p, ec)) {
      path_ = with_slashes(p);
      return;
    }
  }
  abort();
}

TempDir::~TempDir() { remove_tree(fs::u8path(path_)); }

InTempDir::InTempDir() : old_cwd_(with_slashes(fs::current_path())) {
  fs::current_path(fs::u8path(dir_.path()));
}

InTempDir::~InTempDir() {
  std::error_code ec;
  // Nowhere better to go when it fails: the directory below goes all the same.
  fs::current_path(fs::u8path(old_cwd_), ec);
}

}  // namespace support
