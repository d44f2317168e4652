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
  for (std::filesystem::directory_iterator it(std::filesystem::u8path(dir), ec), end;
       !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().u8string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string binary_content(std::size_t size) {
  static const char kNasty[] = "\xFF\xFF\x18\x18\x0D\x00\x0D\x0A\xFF\xF0\xFF\xFA\x11\x13\x91\x93"
                               "\x10\x1A\x7F\x80\x8D\x90\x98\xFF\x18\x0D";
  std::string s;
  unsigned v = 12345;
  while (s.size() < size) {
    if ((s.size() / 64) % 2 == 0) {
      s.append(kNasty, sizeof kNasty - 1);
    } else {
      v = v * 1103515245u + 12345u;
      s.push_back(static_cast<char>(v >> 16));
    }
  }
  s.resize(size);
  return s;
}

}  // namespace support
