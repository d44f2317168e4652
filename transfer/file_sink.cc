/*
 * Gathers a received file in a buffer and stores it in larger pieces, after deciding at the offer
 * whether to resume. held_ counts the bytes taken so far, those still in the buffer included.
 */
#include "transfer/file_sink.h"

namespace dsz {

// Looks at whole parts between slashes: "a/../b" leaves, "a..b" does not.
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

// What is buffered still reaches the file (the bytes a broken-off try
// keeps for the next).
FileSink::~FileSink() {
  std::string ignored;
  close(&ignored);
}

bool FileSink::accept(const OfferedFile& offer, std::uint64_t* start_at, std::string* reason) {
  *start_at = 0;
  if (leaves_directory(offer.name)) {
    *reason = "the sender named a file outside its directory; refused";
    return false;
  }
  offer_ = offer;
  // With 500 bytes held, an offer of 500 or more resumes at 500; one of 400, or of unknown size,
  // starts over with an emptied file.
  if (held_ > 0 && offer.size_known && offer.size >= held_) {
    *start_at = held_;
    return true;
  }
  buffer_.clear();
  if (held_ > 0 && !empty_file(reason)) return false;
  held_ = 0;
  return true;
}

bool FileSink::write(const unsigned char* data, std::size_t n, std::string* reason) {
  // Older bytes must be stored before a large piece bypasses the buffer, or the file would be out
  // of order.
  if (buffer_.size() + n > kBuffer && !flush(reason)) return false;
  if (n >= kBuffer) {
    if (!store(data, n, reason)) return false;
  } else {
    buffer_.append(reinterpret_cast<const char*>(data), n);
  }
  held_ += n;
  return true;
}

bool FileSink::flush(std::string* reason) {
  if (buffer_.empty()) return true;
  const bool stored =
      store(reinterpret_cast<const unsigned char*>(buffer_.data()), buffer_.size(), reason);
  // Cleared even on failure, so a later close does not store the same bytes again.
  buffer_.clear();
  return stored;
}

bool FileSink::close(std::string* error) {
  if (fd_ < 0) return true;
  std::string unstored;
  const bool flushed = flush(&unstored);
  const bool closed = close_file(error);
  // The flush failed first, so its reason replaces any from closing.
  if (!flushed) *error = unstored;
  return flushed && closed;
}

}  // namespace dsz
