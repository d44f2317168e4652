/*
 * Serves small reads from a window in memory, which load() refills from the asked offset when the
 * request is not wholly inside it.
 */
#include "transfer/file_source.h"

#include <algorithm>
#include <cstring>

namespace dsz {

bool FileSource::read_at(std::uint64_t offset, unsigned char* buf, std::size_t n, std::size_t* got,
                         std::string* reason) {
  *got = 0;
  if (n > kWindow) return load(offset, buf, n, got, reason);
  // With 65536 bytes held from 0, a read of 1024 at 65000 ends at 66024 and so refills from 65000.
  if (offset < window_at_ || offset + n > window_at_ + window_.size()) {
    window_.resize(kWindow);
    std::size_t have = 0;
    if (!load(offset, window_.data(), kWindow, &have, reason)) {
      window_.clear();
      return false;
    }
    window_.resize(have);
    window_at_ = offset;
  }
  const std::size_t from = static_cast<std::size_t>(offset - window_at_);
  *got = std::min(n, window_.size() - from);
  if (*got > 0) std::memcpy(buf, window_.data() + from, *got);
  return true;
}

}  // namespace dsz
