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

// "dsz" names "dsz.exe" as well, as the system runs it: a name without an
// extension is looked for with ".exe" added.
bool is_program(const std::string& path) {
  std::string file = path;
  if (!runnable_name(file)) {
    std::string::size_type dot = file.rfind('.');
    if (dot != std::string::npos && file.find_first_of("/\\", dot) == std::string::npos) {
      return false;  // an extension, and not a program's
    }
    file += ".exe";
  }
  DWORD a = GetFileAttributesW(widen(file).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The search list is separated by ';' here.
std::string find_on_path(const std::string& program, const std::string& search_path) {
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type end = search_path.find(';', start);
    std::string dir = search_path.substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    if (absolute_directory(dir) && is_program(dir + "/" + program)) return dir + "/" + program;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}
