#include "base/file_system.h"

#include <cerrno>
#include <vector>

#include "base/file_lock.h"
#include "base/system_win32.h"
#include "base/text.h"

namespace {

// Every opener lets the others read, write, delete and replace the file:
// a node reading a table never keeps another from replacing it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool is_link(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// A file opened for adding to its end; every write lands at the end,
// whoever else appends.
class WindowsAppendFile : public FileSystem::AppendFile {
 public:
  WindowsAppendFile(std::string path, HANDLE h) : path_(std::move(path)), h_(h) {}
  ~WindowsAppendFile() override { CloseHandle(h_); }
  WindowsAppendFile(const WindowsAppendFile&) = delete;
  WindowsAppendFile& operator=(const WindowsAppendFile&) = delete;

  Status append(const std::string& bytes) override {
    // The file's lock keeps another node's record, and a replacement of
    // the file, out of the way of a take-back.  Without it (no lock file
    // can be made there) the record still goes on the end.
    FileLock lock(path_);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h_, &size)) return windows_failure("stat", path_, GetLastError());
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      // An offset of all ones writes at the end of the file.
      OVERLAPPED at{};
      at.Offset = 0xFFFFFFFFu;
      at.OffsetHigh = 0xFFFFFFFFu;
      DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
      DWORD n = 0;
      if (!WriteFile(h_, p, want, &n, &at) || n == 0) {
        Status s = windows_failure("write", path_, GetLastError());
        take_back(size);
        return s;
      }
      p += n;
      left -= n;
    }
    return Status();
  }

 private:
  // Cuts the file back to `size`.  When that fails too nothing more can be
  // done: the disk would not take the record and will not take it back.
  void take_back(LARGE_INTEGER size) {
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile = size;
    SetFileInformationByHandle(h_, FileEndOfFileInfo, &end, sizeof end);
  }

  std::string path_;
  HANDLE h_;
};

class WindowsLock : public FileSystem::Lock {
 public:
  explicit WindowsLock(const std::string& path) : lock_(path) {}
  Status status() const override { return lock_.status(); }

 private:
  FileLock lock_;
};

// What an open handle is: a regular file, a directory, a link or another
// thing (a device such as NUL or COM1, a pipe).  False when it cannot be
// asked.
bool handle_kind(HANDLE h, FileKind* kind, std::uint64_t* size) {
  if (GetFileType(h) != FILE_TYPE_DISK) {
    *kind = FileKind::kOther;
    *size = 0;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  if (is_link(info.dwFileAttributes)) {
    *kind = FileKind::kLink;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *kind = FileKind::kDirectory;
  } else {
    *kind = FileKind::kRegular;
  }
  *size = *kind == FileKind::kRegular
              ? (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow
              : 0;
  return true;
}

// Reads what `h` holds, up to `limit` bytes.
Status read_up_to(HANDLE h, const std::string& path, std::size_t limit, std::string* bytes) {
  std::vector<char> buf(8192);
  while (bytes->size() < limit) {
    std::size_t want = limit - bytes->size();
    if (want > buf.size()) want = buf.size();
    DWORD n = 0;
    if (!ReadFile(h, buf.data(), static_cast<DWORD>(want), &n, nullptr)) {
      return windows_failure("read", path, GetLastError());
    }
    if (n == 0) break;
    bytes->append(buf.data(), n);
  }
  return Status();
}

// Whether `name` ends in an extension Windows runs as a program.
bool runs_as_program(const std::string& name) {
  std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return false;
  std::string ext = name.substr(dot);
  for (const char* e : {".exe", ".com", ".bat", ".cmd"}) {
    if (same_ignoring_case(ext.c_str(), e)) return true;
  }
  return false;
}

// "C:\dir" as "C:/dir": the programs join names with '/', which Windows
// takes as well.
std::string with_slashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

class WindowsFileSystem : public FileSystem {
 public:
  Status read(const std::string& path, std::size_t limit, std::string* bytes,
              Links links) override {
    bytes->clear();
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (links == Links::kRefuse) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD code = GetLastError();
      // A directory cannot be opened as a file: the reason a POSIX system gives.
      DWORD a = GetFileAttributesW(widen(path).c_str());
      if (code == ERROR_ACCESS_DENIED && a != INVALID_FILE_ATTRIBUTES &&
          (a & FILE_ATTRIBUTE_DIRECTORY) != 0 && !is_link(a)) {
        return Status::from_errno("read", path, EISDIR);
      }
      return windows_failure("open", path, code);
    }
    FileKind kind;
    std::uint64_t size;
    Status s;
    if (!handle_kind(h, &kind, &size)) {
      s = windows_failure("stat", path, GetLastError());
    } else if (kind == FileKind::kLink) {
      s = Status::from_errno("open", path, ELOOP);
    } else if (kind != FileKind::kRegular) {
      s = Status::from_errno("read", path, kind == FileKind::kDirectory ? EISDIR : EINVAL);
    } else {
      s = read_up_to(h, path, limit, bytes);
    }
    CloseHandle(h);
    if (!s.ok()) bytes->clear();
    return s;
  }

  Status replace(const std::string& path, const std::string& bytes, Replace replace) override {
    return replace_file(path.c_str(), bytes.data(), bytes.size(), replace);
  }

  Status open_append(const std::string& path, std::unique_ptr<AppendFile>* file) override {
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return windows_failure("open", path, GetLastError());
    FileKind kind;
    std::uint64_t size;
    if (!handle_kind(h, &kind, &size) || kind != FileKind::kRegular) {
      CloseHandle(h);
      return Status::from_errno("open", path, kind == FileKind::kLink ? ELOOP : EINVAL);
    }
    file->reset(new WindowsAppendFile(path, h));
    return Status();
  }

  Status remove(const std::string& path) override {
    if (!DeleteFileW(widen(path).c_str())) return windows_failure("remove", path, GetLastError());
    return Status();
  }

  Status stat(const std::string& path, FileInfo* info) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) {
      return windows_failure("stat", path, GetLastError());
    }
    if (is_link(data.dwFileAttributes)) {
      info->kind = FileKind::kLink;
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      info->kind = FileKind::kDirectory;
    } else {
      info->kind = FileKind::kRegular;
    }
    info->executable = info->kind == FileKind::kRegular && runs_as_program(path);
    info->size = info->kind == FileKind::kRegular
                     ? (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow
                     : 0;
    return Status();
  }

  Status make_temporary(const std::string& prefix, std::string* path) override {
    wchar_t dir[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, dir);
    if (n == 0 || n > MAX_PATH) return windows_failure("create", "%TEMP%", GetLastError());
    wchar_t name[MAX_PATH + 1];
    std::wstring wide_prefix = widen(prefix);
    // GetTempFileNameW makes the file, empty, under a name of its own.
    if (GetTempFileNameW(dir, wide_prefix.c_str(), 0, name) == 0) {
      return windows_failure("create", narrow(dir) + prefix, GetLastError());
    }
    *path = with_slashes(narrow(name));
    return Status();
  }

  bool exists(const std::string& path) override {
    HANDLE h = CreateFileW(widen(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  }

  Status current_directory(std::string* path) override {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring dir(n, L'\0');
    DWORD got = n == 0 ? 0 : GetCurrentDirectoryW(n, &dir[0]);
    if (got == 0 || got >= n) return windows_failure("getcwd", ".", GetLastError());
    dir.resize(got);
    *path = with_slashes(narrow(dir));
    return Status();
  }

  std::unique_ptr<Lock> lock(const std::string& path) override {
    return std::unique_ptr<Lock>(new WindowsLock(path));
  }
};

}  // namespace

FileSystem& real_file_system() {
  static WindowsFileSystem real;
  return real;
}
