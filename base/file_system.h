// The file system as the door sees it: whole-file reads, safe whole-file
// replacements, appends that never leave part of a record, removal, a look
// at a name, the working directory and the lock a shared file is changed
// under.  The door's commands and data layer reach files only through
// this seam, so a test can put an in-memory one that fails on demand
// (base/memory_file_system.h) in place of the real one
// (file_system_posix.cc).
//
// Every failure is a Status that keeps its reason as "operation path:
// reason" (base/status.h); a missing file answers not_found().
//
// Symbolic links are not followed by read (unless asked to, for a file the
// sysop lays in place, such as the configuration), open_append, stat or remove,
// and a replacement puts its new file in the place of a link rather than
// writing through it: a link laid in the door's directory can neither
// bring in a file from elsewhere nor turn a write to one.  Only exists()
// follows them, for paths a sysop names on the command line.

#ifndef VORNIX_BASE_FILE_SYSTEM_H_
#define VORNIX_BASE_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/links.h"
#include "base/replace_file.h"
#include "base/status.h"

// What a name is, the name itself looked at (a link is a link).
enum class FileKind { kRegular, kDirectory, kLink, kOther };

struct FileInfo {
  FileKind kind = FileKind::kOther;
  bool executable = false;  // any of the execute permissions set
  std::uint64_t size = 0;   // bytes, for a regular file
  bool regular() const { return kind == FileKind::kRegular; }
};

class FileSystem {
 public:
  // A file open for adding to its end.
  class AppendFile {
   public:
    virtual ~AppendFile() = default;
    // Adds all of `bytes` at the end of the file in one piece, whoever else
    // appends to it.  On failure (disk full) the file is as it was: no part
    // of `bytes` stays.
    virtual Status append(const std::string& bytes) = 0;
  };

  // The lock of one shared data file (base/file_lock.h), held while this
  // lives.  When it could not be had, status() says why, and a
  // replacement of that file is refused while it lives.
  class Lock {
   public:
    virtual ~Lock() = default;
    bool held() const { return status().ok(); }
    virtual Status status() const = 0;
  };

  virtual ~FileSystem() = default;

  // Reads at most `limit` bytes from the start of file `path` into *bytes.
  // Fails (with *bytes empty) when the file is not there (not_found()),
  // is a link or not a regular file, or cannot be read.
  virtual Status read(const std::string& path, std::size_t limit, std::string* bytes,
                      Links links = Links::kRefuse) = 0;

  // Replaces file `path` whole with `bytes`: replace_file's promise and
  // policy (base/replace_file.h), the file left exactly as it was on
  // failure.
  virtual Status replace(const std::string& path, const std::string& bytes,
                         Replace replace = Replace::kAllowed) = 0;

  // Opens file `path` for appending, made when missing (with the usual
  // permissions for the umask).  On success *file holds it.
  virtual Status open_append(const std::string& path, std::unique_ptr<AppendFile>* file) = 0;

  // Removes the name `path` (a link itself, never what it points at).
  virtual Status remove(const std::string& path) = 0;

  // What the name `path` is, links not followed.
  virtual Status stat(const std::string& path, FileInfo* info) = 0;

  // Whether something is at `path`, links followed to their end.
  virtual bool exists(const std::string& path) = 0;

  // Makes a new, empty file that only this user may read or write, in the
  // system's place for temporary files ($TMPDIR when it is an absolute
  // path, else /tmp), named `prefix` and a unique tail; *path names it.
  // The caller removes it.
  virtual Status make_temporary(const std::string& prefix, std::string* path) = 0;

  // The absolute path of the working directory.
  virtual Status current_directory(std::string* path) = 0;

  // Takes the lock of data file `path`, waiting for it.
  virtual std::unique_ptr<Lock> lock(const std::string& path) = 0;
};

// The file system the programs use: the real one unless a test put another
// in its place.
FileSystem& file_system();

// Puts `fs` in the real one's place (nullptr: the real one again).  The
// caller keeps `fs` alive while it is in use.
void set_file_system(FileSystem* fs);

// The real file system, on this platform's calls.
FileSystem& real_file_system();

#endif  // VORNIX_BASE_FILE_SYSTEM_H_
