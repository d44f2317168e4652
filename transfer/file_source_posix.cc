#include "transfer/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dsz {
namespace {

std::string base_name(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace

FileSource::~FileSource() {
  if (fd_ >= 0) close(fd_);
}

bool FileSource::open(const std::string& file, std::string* error) {
  // Non-blocking, so that a FIFO put there cannot hold dsz; a regular
  // file reads the same either way.
  fd_ = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    *error = errno == ELOOP ? file + " is a symbolic link; it is not sent"
                            : file + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = file + " is not a regular file";
    return false;
  }
  name_ = file;
  offer_.name = base_name(file);
  offer_.size = static_cast<std::uint64_t>(st.st_size);
  offer_.size_known = true;
  offer_.mtime = static_cast<std::int64_t>(st.st_mtime);
  // The file type with the permission bits, as senders have always sent
  // them: receivers tell a Unix sender's file by its type bits (lrzsz's
  // receivers turn an upper-case name without them into lower case).
  offer_.mode = static_cast<std::uint32_t>(st.st_mode & (S_IFMT | 0777));
  return true;
}

bool FileSource::load(std::uint64_t offset, unsigned char* buf, std::size_t n, std::size_t* got,
                      std::string* reason) {
  *got = 0;
  while (*got < n) {
    const ssize_t r = pread(fd_, buf + *got, n - *got, static_cast<off_t>(offset + *got));
    if (r == 0) return true;
    if (r < 0) {
      if (errno == EINTR) continue;
      *reason = "cannot read " + name_ + ": " + std::strerror(errno);
      return false;
    }
    *got += static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace dsz
