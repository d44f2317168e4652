// Where a receive of dsz's own engine puts the file: one new file of
// dsz's own naming inside the receive's private directory
// (transfer/receive_dir.h), written through its descriptor.  The name the
// sender gives is never used as a path; a name that points outside its
// directory (absolute, or with a ".." part) is refused all the same, as a
// sign of a hostile sender.  It may start with the bytes an earlier try
// of the same file left (resume): they are kept when the sender offers at
// least as many bytes, and dropped otherwise.

#ifndef VORNIX_TRANSFER_FILE_SINK_H_
#define VORNIX_TRANSFER_FILE_SINK_H_

#include <cstdint>
#include <string>

#include "transfer/engine.h"

namespace dsz {

// Whether a name from a sender points outside its directory.
bool leaves_directory(const std::string& name);

class FileSink : public ReceiveSink {
 public:
  FileSink() = default;
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  // Writes into `path`: made anew (mode 0600, never through a link), or,
  // when `resume` and a file is there already (an earlier try's bytes put
  // there by dsz), continued.  False with *error otherwise.
  bool open(const std::string& path, bool resume, std::string* error);

  bool accept(const OfferedFile& offer, std::uint64_t* start_at, std::string* reason) override;
  bool write(const unsigned char* data, std::size_t n, std::string* reason) override;

  // The bytes the file holds now.
  std::uint64_t held() const { return held_; }
  // What the sender offered (an empty name before accept()).
  const OfferedFile& offer() const { return offer_; }

  // Stores what is still buffered and closes the file.  False with *error
  // when the system reports that its bytes may not all have been stored.
  bool close(std::string* error);

 private:
  // Received bytes gather here and go to the file this many at a time, so
  // that a block's answer never waits for a write of its own.
  static constexpr std::size_t kBuffer = 64 * 1024;

  // Empties the file and writes from its start again; false with *reason.
  bool empty_file(std::string* reason);
  // Writes `n` bytes at the file's end; false with *reason.
  bool store(const unsigned char* data, std::size_t n, std::string* reason);
  // Writes out the buffer; false with *reason.
  bool flush(std::string* reason);
  // Closes the descriptor; false with *error.
  bool close_file(std::string* error);

  int fd_ = -1;
  std::uint64_t held_ = 0;  // on disk and buffered
  std::string buffer_;
  OfferedFile offer_;
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_FILE_SINK_H_
