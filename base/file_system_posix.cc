#include "base/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "base/file_lock.h"
#include "base/write_all.h"

// Every program is built with 64-bit file offsets and times (the top
// CMakeLists.txt), which 32-bit systems give only on request: without them
// a directory on a file system with 64-bit inode numbers reads as empty,
// a file over 2 GiB cannot be opened and dates stop in 2038.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "64-bit file offsets are needed");
static_assert(sizeof(time_t) == 8, "a 64-bit time_t is needed");

namespace {

class PosixAppendFile : public FileSystem::AppendFile {
 public:
  PosixAppendFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PosixAppendFile() override { close(fd_); }
  PosixAppendFile(const PosixAppendFile&) = delete;
  PosixAppendFile& operator=(const PosixAppendFile&) = delete;

  Status append(const std::string& bytes) override {
    // The file's lock keeps another node's record, and a replacement of
    // the file, out of the way of a take-back.  Without it (no lock file
    // can be made there) the record still goes on the end.
    FileLock lock(path_);
    struct stat st;
    if (fstat(fd_, &st) != 0) return Status::from_errno("stat", path_, errno);
    if (write_all(fd_, bytes.data(), bytes.size())) return Status();
    Status s = Status::from_errno("write", path_, errno);
    if (ftruncate(fd_, st.st_size) != 0) {
      // Nothing more can be done: the disk would not take the record and
      // will not take it back either.
    }
    return s;
  }

 private:
  std::string path_;
  int fd_;
};

class PosixLock : public FileSystem::Lock {
 public:
  explicit PosixLock(const std::string& path) : lock_(path) {}
  Status status() const override { return lock_.status(); }

 private:
  FileLock lock_;
};

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  // Comes up only for a mode from lstat; a stat that follows links would describe the target.
  if (S_ISLNK(mode)) return FileKind::kLink;
  return FileKind::kOther;
}

// Reads what `fd` holds, up to `limit` bytes.
Status read_up_to(int fd, const std::string& path, std::size_t limit, std::string* bytes) {
  std::vector<char> buf(8192);
  while (bytes->size() < limit) {
    // Asks for no more than is still allowed: a limit of 10000 on a long file gives reads of up to
    // 8192 bytes, then 1808.
    std::size_t want = limit - bytes->size();
    if (want > buf.size()) want = buf.size();
    ssize_t n = ::read(fd, buf.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::from_errno("read", path, errno);
    // End of file before the limit is a success with fewer bytes.
    if (n == 0) break;
    bytes->append(buf.data(), static_cast<std::size_t>(n));
  }
  return Status();
}

class PosixFileSystem : public FileSystem {
 public:
  Status read(const std::string& path, std::size_t limit, std::string* bytes,
              Links links) override {
    bytes->clear();
    // Not blocking on the open: a pipe of that name is refused, not waited on.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Makes the open fail with ELOOP when the path's last name is a link.
    if (links == Links::kRefuse) flags |= O_NOFOLLOW;
    int fd = open(path.c_str(), flags);
    if (fd < 0) return Status::from_errno("open", path, errno);
    struct stat st;
    Status s;
    // Looks at the open descriptor, not the name, so the file checked is the file read even if the
    // name is replaced meanwhile.
    if (fstat(fd, &st) != 0) {
      s = Status::from_errno("stat", path, errno);
    } else if (!S_ISREG(st.st_mode)) {
      s = Status::from_errno("read", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    } else {
      s = read_up_to(fd, path, limit, bytes);
    }
    close(fd);
    // A read that fails midway has already added bytes; they are dropped so that no caller takes
    // them for the file.
    if (!s.ok()) bytes->clear();
    return s;
  }

  Status replace(const std::string& path, const std::string& bytes, Replace replace) override {
    return replace_file(path.c_str(), bytes.data(), bytes.size(), replace);
  }

  Status open_append(const std::string& path, std::unique_ptr<AppendFile>* file) override {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                  0666);
    if (fd < 0) return Status::from_errno("open", path, errno);
    file->reset(new PosixAppendFile(path, fd));
    return Status();
  }

  Status remove(const std::string& path) override {
    if (unlink(path.c_str()) != 0) return Status::from_errno("remove", path, errno);
    return Status();
  }

  Status stat(const std::string& path, FileInfo* info) override {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return Status::from_errno("stat", path, errno);
    info->kind = kind_of(st.st_mode);
    info->executable = (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    info->size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    return Status();
  }

  Status make_temporary(const std::string& prefix, std::string* path) override {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/" + prefix +
                       "XXXXXX";
    // mkstemp writes the unique tail over the six X's in place, so it needs the string's own
    // buffer, and `name` then holds the real path.
    int fd = mkstemp(&name[0]);  // made for this user alone
    if (fd < 0) return Status::from_errno("create", name, errno);
    close(fd);
    *path = name;
    return Status();
  }

  bool exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  Status current_directory(std::string* path) override {
    std::vector<char> buf(256);
    for (;;) {
      if (getcwd(buf.data(), buf.size()) != nullptr) {
        *path = buf.data();
        return Status();
      }
      // ERANGE means the buffer was too short. It doubles from 256 bytes to at most 2 MiB, and a
      // failure at that size is reported.
      if (errno != ERANGE || buf.size() > (1u << 20)) {
        return Status::from_errno("getcwd", ".", errno);
      }
      buf.resize(buf.size() * 2);
    }
  }

  std::unique_ptr<Lock> lock(const std::string& path) override {
    return std::unique_ptr<Lock>(new PosixLock(path));
  }
};

}  // namespace

FileSystem& real_file_system() {
  // Built on the first call, so it is ready even for code that runs during static initialisation.
  static PosixFileSystem real;
  return real;
}
