/*
 * Reads, writes and lists files for tests, reporting file errors through return values so that the
 * test decides what a failure means.
 */
#include "tests/support/files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace support {

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Buffered bytes may fail only when flushed, so the state is looked at after close; a failed
  // open shows there too.
  f.close();
  return !f.fail();
}

std::string read_file(const std::string& path, const std::string& missing) {
  std::ifstream f(path, std::ios::binary);
  if (!f.is_open()) return missing;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::u8path(path), ec);
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code forms keep a missing directory from throwing: the loop ends, and the names
  // found so far are returned.
  for (std::filesystem::directory_iterator it(std::filesystem::u8path(dir), ec), end;
       !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().u8string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace support
