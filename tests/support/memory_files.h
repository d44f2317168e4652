// The engine's file seams in memory: a file to send held in a string,
// and a receiving end that keeps what arrives, may hold part of the file
// already (a resume) and may refuse or fail on demand.

#ifndef VORNIX_TESTS_SUPPORT_MEMORY_FILES_H_
#define VORNIX_TESTS_SUPPORT_MEMORY_FILES_H_

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "transfer/engine.h"

namespace test_support {

// What a sender offers for a file `name` of `size` bytes, with a date and
// a plain file's mode.
inline dsz::OfferedFile offered(const std::string& name, std::uint64_t size) {
  dsz::OfferedFile file;
  file.name = name;
  file.size = size;
  file.size_known = true;
  file.mtime = 1700000000;
  file.mode = 0100644;
  return file;
}

class MemorySource : public dsz::SendSource {
 public:
  explicit MemorySource(std::string data) : data_(std::move(data)) {}
  bool read_at(std::uint64_t offset, unsigned char* buf, std::size_t n, std::size_t* got,
               std::string* reason) override {
    *got = 0;
    if (offset > data_.size()) {
      *reason = "read past the end";
      return false;
    }
    *got = std::min<std::size_t>(n, data_.size() - static_cast<std::size_t>(offset));
    std::memcpy(buf, data_.data() + offset, *got);
    return true;
  }

 private:
  std::string data_;
};

class MemorySink : public dsz::ReceiveSink {
 public:
  // `held`: the part of the file already here, resumed from its end.
  explicit MemorySink(std::string held = "") : data_(std::move(held)) {}

  void refuse(std::string why) { refusal_ = std::move(why); }

  bool accept(const dsz::OfferedFile& offer, std::uint64_t* start_at, std::string* reason) override {
    offers_.push_back(offer);
    if (!refusal_.empty()) {
      *reason = refusal_;
      return false;
    }
    if (offer.size_known && data_.size() > offer.size) data_.clear();
    *start_at = data_.size();
    return true;
  }
  bool write(const unsigned char* data, std::size_t n, std::string*) override {
    data_.append(reinterpret_cast<const char*>(data), n);
    return true;
  }

  const std::string& data() const { return data_; }
  const std::vector<dsz::OfferedFile>& offers() const { return offers_; }

 private:
  std::string data_;
  std::string refusal_;
  std::vector<dsz::OfferedFile> offers_;
};

}  // namespace test_support

#endif  // VORNIX_TESTS_SUPPORT_MEMORY_FILES_H_
