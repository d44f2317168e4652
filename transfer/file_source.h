// The file a send of dsz's own engine reads: opened once, without
// following a link, checked to be a regular file, and from then on read
// only through that open descriptor, at any offset (ZModem goes back
// after an error, and a resumed send starts partway).  No second open by
// name ever happens, so a link swapped in after the check changes nothing.

#ifndef VORNIX_TRANSFER_FILE_SOURCE_H_
#define VORNIX_TRANSFER_FILE_SOURCE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "transfer/engine.h"

namespace dsz {

class FileSource : public SendSource {
 public:
  FileSource() = default;
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // Opens `file`.  False with *error when it is a link, not a regular file
  // or cannot be opened.
  bool open(const std::string& file, std::string* error);

  // What the sender announces: the name without its directory, the size,
  // the modification time and the mode (type and permission bits) of the
  // open file.
  const OfferedFile& offer() const { return offer_; }

  bool read_at(std::uint64_t offset, unsigned char* buf, std::size_t n, std::size_t* got,
               std::string* reason) override;

 private:
  // The file is read this much at a time and served from memory, so that
  // a block does not wait for a read of its own.
  static constexpr std::size_t kWindow = 64 * 1024;

  // Reads up to `n` bytes at `offset` from the file itself; *got < n at
  // its end.  False with *reason.
  bool load(std::uint64_t offset, unsigned char* buf, std::size_t n, std::size_t* got,
            std::string* reason);

  int fd_ = -1;
  std::string name_;
  OfferedFile offer_;
  std::vector<unsigned char> window_;  // the file's bytes from window_at_
  std::uint64_t window_at_ = 0;
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_FILE_SOURCE_H_
