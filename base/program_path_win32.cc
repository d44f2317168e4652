#include "base/program_path.h"

#include "base/system_win32.h"
#include "base/text.h"

namespace {

// Whether `path` ends in an extension Windows runs as a program.
bool runnable_name(const std::string& path) {
  std::string::size_type dot = path.rfind('.');
  if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos) {
    return false;
  }
  std::string ext = path.substr(dot);
  return same_ignoring_case(ext.c_str(), ".exe") || same_ignoring_case(ext.c_str(), ".com");
}

// "C:\dir", "C:/dir" or "\\server\share".
bool absolute_directory(const std::string& dir) {
  if (dir.size() >= 3 && dir[1] == ':' && (dir[2] == '\\' || dir[2] == '/')) return true;
  return dir.size() >= 2 && (dir[0] == '\\' || dir[0] == '/') && dir[1] == dir[0];
}

}  // namespace

bool is_program(const std::string& path) {
  if (!runnable_name(path)) return false;
  DWORD a = GetFileAttributesW(widen(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The search list is separated by ';' here, and a name without an
// extension is also looked for as NAME.exe.
std::string find_on_path(const std::string& program, const std::string& search_path) {
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type end = search_path.find(';', start);
    std::string dir = search_path.substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    if (absolute_directory(dir)) {
      std::string name = dir + "/" + program;
      if (is_program(name)) return name;
      if (is_program(name + ".exe")) return name + ".exe";
    }
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}
