// A file system held in memory, for tests: the door runs on it as on the
// real one, and any operation on any file can be made to fail on demand,
// with the errno a real disk would give (a read-only directory, a full
// disk, a file that cannot be read), so every failure path of the door is
// reached without mounting or locking anything real.
//
// Names are kept as given; a path that starts with the working directory
// ("/memory/") names the same file as its bare name.  Each failure says
// "operation path: reason" as the real file system's do.

#ifndef VORNIX_BASE_MEMORY_FILE_SYSTEM_H_
#define VORNIX_BASE_MEMORY_FILE_SYSTEM_H_

#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "base/file_system.h"

class MemoryFileSystem : public FileSystem {
 public:
  // The operations a failure can be laid on.
  enum class Op {
    kRead, kReplace, kOpenAppend, kAppend, kRemove, kStat, kLock, kCurrentDirectory, kTemporary
  };

  // The working directory every bare name lies in.
  static constexpr const char* kDirectory = "/memory";

  MemoryFileSystem() = default;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // --- The test's hands on the files -------------------------------------
  // Makes `path` a regular file holding `bytes`.
  void put(const std::string& path, const std::string& bytes, bool executable = false);
  // Makes `path` a symbolic link (to nothing this file system holds).
  void put_link(const std::string& path);
  bool has(const std::string& path) const;
  // The bytes of file `path`; "" when there is none.
  std::string contents(const std::string& path) const;
  // The names held, in order.
  std::vector<std::string> names() const;

  // From now on operation `op` on `path` ("" for every path) fails with
  // errno `err` and changes nothing, until heal().
  void fail(Op op, const std::string& path, int err);
  void heal();
  // The bytes all files together may hold: a write that would pass it
  // fails with ENOSPC and changes nothing.  0: no limit.
  void set_capacity(std::size_t bytes) { capacity_ = bytes; }

  // --- FileSystem ----------------------------------------------------------
  Status read(const std::string& path, std::size_t limit, std::string* bytes,
              Links links = Links::kRefuse) override;
  Status replace(const std::string& path, const std::string& bytes, Replace replace) override;
  Status open_append(const std::string& path, std::unique_ptr<AppendFile>* file) override;
  Status remove(const std::string& path) override;
  Status stat(const std::string& path, FileInfo* info) override;
  Status make_temporary(const std::string& prefix, std::string* path) override;
  bool exists(const std::string& path) override;
  Status current_directory(std::string* path) override;
  std::unique_ptr<Lock> lock(const std::string& path) override;

 private:
  class MemoryAppendFile;
  class MemoryLock;

  struct File {
    std::string bytes;
    FileKind kind = FileKind::kRegular;
    bool executable = false;
  };
  struct LockState {
    int holders = 0;
    int refusals = 0;
    Status reason;
  };

  std::string key(const std::string& path) const;
  // The errno laid on `op` for `path`, 0 when none.
  int failure(Op op, const std::string& path) const;
  // Whether the files may grow by `more` bytes less `less`.
  bool room_for(std::size_t more, std::size_t less) const;
  Status append_to(const std::string& path, const std::string& bytes);
  void release(const std::string& path, bool held);

  std::map<std::string, File> files_;
  std::map<std::string, LockState> locks_;
  std::map<std::pair<Op, std::string>, int> failures_;
  std::size_t capacity_ = 0;
  int temporaries_ = 0;
};

#endif  // VORNIX_BASE_MEMORY_FILE_SYSTEM_H_
