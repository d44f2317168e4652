// A regular file read from start to end, or at given places: the screens
// and lists the toolkit shows as it reads them.

#ifndef VORNIX_TOOLKIT_READ_FILE_H_
#define VORNIX_TOOLKIT_READ_FILE_H_

#include <cstddef>
#include <string>

namespace odk {

class ReadFile {
 public:
  ReadFile() = default;
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  ~ReadFile();

  // Opens `path` (through links) for reading; false when it cannot be
  // opened or is not a regular file.
  bool open(const std::string& path);

  // The file's size in bytes when it was opened.
  long long size() const { return size_; }

  // Reads up to `n` bytes where the last read ended: the count, 0 at the
  // end of the file, -1 when the read failed.
  long read(void* buffer, std::size_t n);

  // Reads up to `n` bytes from `offset`, leaving the place of read() as it is.
  long read_at(void* buffer, std::size_t n, long long offset);

 private:
  int fd_ = -1;
  long long size_ = 0;
  long long place_ = 0;  // where read() goes on, where the system keeps no place apart
};

// Reads at most `limit` bytes of the regular file `path` into *text (a
// pipe by that name is refused, not waited on); *cut tells whether the
// file holds more.  False with the reason in *reason on failure.
bool read_drop_text(const std::string& path, std::size_t limit, std::string* text, bool* cut,
                    std::string* reason);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_READ_FILE_H_
