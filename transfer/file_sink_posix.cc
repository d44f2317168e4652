/*
 * Makes the system calls behind FileSink on POSIX systems. open() leaves the descriptor's offset
 * at the file's end and held_ at its size; store() writes at that offset without seeking, and
 * neither it nor empty_file() touches held_.
 */
#include "transfer/file_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/write_all.h"

namespace dsz {

bool FileSink::open(const std::string& path, bool resume, std::string* error) {
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  // With O_EXCL a name already there, even a dangling link, makes the open fail.
  if (!resume) flags |= O_EXCL;
  fd_ = ::open(path.c_str(), flags, 0600);
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "cannot make the file to receive into: " + std::string(std::strerror(errno));
    return false;
  }
  held_ = static_cast<std::uint64_t>(st.st_size);
  if (lseek(fd_, 0, SEEK_END) < 0) {
    *error = "cannot continue the earlier try: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

bool FileSink::empty_file(std::string* reason) {
  // Truncating does not move the offset: without the seek, a store after 5000 dropped bytes would
  // leave 5000 zeros before its data.
  if (ftruncate(fd_, 0) == 0 && lseek(fd_, 0, SEEK_SET) == 0) return true;
  *reason = "cannot start the file afresh: " + std::string(std::strerror(errno));
  return false;
}

bool FileSink::store(const unsigned char* data, std::size_t n, std::string* reason) {
  if (!write_all(fd_, reinterpret_cast<const char*>(data), n)) {
    *reason = "cannot store the received data: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

bool FileSink::close_file(std::string* error) {
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!closed) {
    *error = "cannot store the received file: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace dsz
