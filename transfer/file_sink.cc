#include "transfer/file_sink.h"

namespace dsz {

bool leaves_directory(const std::string& name) {
  if (!name.empty() && name[0] == '/') return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") return true;
    if (slash == std::string::npos) return false;
    start = slash + 1;
  }
}

}  // namespace dsz
