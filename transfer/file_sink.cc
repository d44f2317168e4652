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

bool FileSink::accept(const OfferedFile& offer, std::uint64_t* start_at, std::string* reason) {
  *start_at = 0;
  if (leaves_directory(offer.name)) {
    *reason = "the sender named a file outside its directory; refused";
    return false;
  }
  offer_ = offer;
  if (held_ > 0 && offer.size_known && offer.size >= held_) {
    *start_at = held_;
    return true;
  }
  if (held_ > 0 && !empty_file(reason)) return false;
  held_ = 0;
  return true;
}

}  // namespace dsz
