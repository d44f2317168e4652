#include "door/list_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/write_all.h"
#include "door/table_file.h"

namespace {

// Each record begins where a DOS text file put "\n\r": CR LF, then CR.
const char kRecordStart[] = "\r\n\r";

std::string padded(const std::string& text, std::size_t columns) {
  std::string s = text;
  if (s.size() < columns) s.append(columns - s.size(), ' ');
  return s;
}

std::string rule() { return kRecordStart + std::string(" ") + std::string(74, '-'); }


void lock_file(int fd, int how) {
  while (flock(fd, how) != 0 && errno == EINTR) {
  }
}

}  // namespace

std::string list_header(const std::string& owner) {
  return rule() + kRecordStart + " Current Listing belongs to " + owner + rule();
}

std::string list_record(const std::string& name, const std::string& size,
                        const std::string& description) {
  return kRecordStart + padded(name, 13) + padded(size, 8) + padded(description, 49);
}

bool start_list_file(const char* file, const std::string& owner) {
  std::string header = list_header(owner);
  return write_table(file, header.data(), header.size());
}

ListAppender::ListAppender(const char* file) {
  fd_ = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

ListAppender::~ListAppender() {
  if (fd_ >= 0) close(fd_);
}

bool ListAppender::append(const std::string& bytes) {
  if (fd_ < 0) return false;
  // The lock keeps another node's record out of the way of a take-back.
  lock_file(fd_, LOCK_EX);
  struct stat st;
  bool ok = fstat(fd_, &st) == 0;
  if (ok && !write_all(fd_, bytes.data(), bytes.size())) {
    ok = false;
    if (ftruncate(fd_, st.st_size) != 0) {
      // Nothing more can be done: the disk would not take the record and
      // will not take it back either.
    }
  }
  lock_file(fd_, LOCK_UN);
  return ok;
}
