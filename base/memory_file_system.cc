/*
 * Keeps files, lock counts and planned failures in maps, with key() bringing the spellings of a
 * path to one name. Operations that can be made to fail ask failure() before they touch a file,
 * and replace() and append_to() also ask room_for(), so a refused call leaves the files as they
 * were. Append and lock objects hold a plain pointer back to the file system and work through it,
 * so it must outlive them.
 */
#include "base/memory_file_system.h"

#include <cerrno>

#include "base/file_lock.h"

class MemoryFileSystem::MemoryAppendFile : public FileSystem::AppendFile {
 public:
  MemoryAppendFile(MemoryFileSystem* fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  // Keeps only the name, so each append looks the file up afresh and meets failures laid after the
  // open.
  Status append(const std::string& bytes) override { return fs_->append_to(path_, bytes); }

 private:
  MemoryFileSystem* fs_;
  std::string path_;
};

class MemoryFileSystem::MemoryLock : public FileSystem::Lock {
 public:
  MemoryLock(MemoryFileSystem* fs, std::string path, Status status)
      : fs_(fs), path_(std::move(path)), status_(std::move(status)) {}
  // The status kept from lock() tells release() which count to lower, holders or refusals; it has
  // to be the one that was raised.
  ~MemoryLock() override { fs_->release(path_, status_.ok()); }
  Status status() const override { return status_; }

 private:
  MemoryFileSystem* fs_;
  std::string path_;
  Status status_;
};

// Sets every field, so a link of that name becomes a regular file, and a replace(), which passes
// no third argument, clears the executable mark.
void MemoryFileSystem::put(const std::string& path, const std::string& bytes, bool executable) {
  File& f = files_[key(path)];
  f.bytes = bytes;
  f.kind = FileKind::kRegular;
  f.executable = executable;
}

void MemoryFileSystem::put_link(const std::string& path) {
  File& f = files_[key(path)];
  f.bytes.clear();
  f.kind = FileKind::kLink;
  f.executable = false;
}

bool MemoryFileSystem::has(const std::string& path) const { return files_.count(key(path)) > 0; }

std::string MemoryFileSystem::contents(const std::string& path) const {
  auto it = files_.find(key(path));
  return it == files_.end() ? "" : it->second.bytes;
}

std::vector<std::string> MemoryFileSystem::names() const {
  std::vector<std::string> all;
  for (const auto& f : files_) all.push_back(f.first);
  return all;
}

void MemoryFileSystem::fail(Op op, const std::string& path, int err) {
  // An empty path is stored as the entry for every path, which failure() tries second. Laying a
  // failure again on the same operation and path replaces its errno.
  failures_[{op, path.empty() ? path : key(path)}] = err;
}

void MemoryFileSystem::heal() { failures_.clear(); }

Status MemoryFileSystem::read(const std::string& path, std::size_t limit, std::string* bytes,
                              Links links) {
  bytes->clear();
  auto it = files_.find(key(path));
  if (it == files_.end()) return Status::from_errno("open", path, ENOENT);
  // A link here leads to nothing this file system holds.
  if (it->second.kind == FileKind::kLink) {
    // A refused link gives ELOOP, as a real open with O_NOFOLLOW does; a followed one gives
    // ENOENT, as a link to a missing target does.
    return Status::from_errno("open", path, links == Links::kFollow ? ENOENT : ELOOP);
  }
  if (int err = failure(Op::kRead, path)) return Status::from_errno("read", path, err);
  *bytes = it->second.bytes.substr(0, limit);
  return Status();
}

Status MemoryFileSystem::replace(const std::string& path, const std::string& bytes,
                                 Replace replace) {
  auto lock = locks_.find(lock_file_path(key(path)));
  // Refuses the write while a failed lock on this file is alive and no other holds it, the same
  // rule as FileLock::refusal(). A caller that never asked for the lock is let through.
  if (lock != locks_.end() && lock->second.holders == 0 && lock->second.refusals > 0) {
    return lock->second.reason;
  }
  if (int err = failure(Op::kReplace, path)) return Status::from_errno("write", path, err);
  auto it = files_.find(key(path));
  if (replace == Replace::kNever && it != files_.end()) {
    return Status::from_errno("create", path, EEXIST);
  }
  std::size_t old_size = it == files_.end() ? 0 : it->second.bytes.size();
  // The old bytes make way for the new: with a capacity of 100, 90 bytes used and 40 of them in
  // this file, 50 new bytes just fit.
  if (!room_for(bytes.size(), old_size)) return Status::from_errno("write", path, ENOSPC);
  put(path, bytes);
  return Status();
}

Status MemoryFileSystem::open_append(const std::string& path, std::unique_ptr<AppendFile>* file) {
  auto it = files_.find(key(path));
  if (it != files_.end() && it->second.kind == FileKind::kLink) {
    return Status::from_errno("open", path, ELOOP);
  }
  if (int err = failure(Op::kOpenAppend, path)) return Status::from_errno("open", path, err);
  // Only a missing file is made here; an existing one keeps its bytes.
  if (it == files_.end()) put(path, "");
  file->reset(new MemoryAppendFile(this, path));
  return Status();
}

Status MemoryFileSystem::append_to(const std::string& path, const std::string& bytes) {
  if (int err = failure(Op::kAppend, path)) return Status::from_errno("write", path, err);
  if (!room_for(bytes.size(), 0)) return Status::from_errno("write", path, ENOSPC);
  // Indexing the map makes the file anew if it was removed since the open.
  files_[key(path)].bytes += bytes;
  return Status();
}

Status MemoryFileSystem::remove(const std::string& path) {
  if (int err = failure(Op::kRemove, path)) return Status::from_errno("remove", path, err);
  if (files_.erase(key(path)) == 0) return Status::from_errno("remove", path, ENOENT);
  return Status();
}

Status MemoryFileSystem::stat(const std::string& path, FileInfo* info) {
  if (int err = failure(Op::kStat, path)) return Status::from_errno("stat", path, err);
  auto it = files_.find(key(path));
  if (it == files_.end()) return Status::from_errno("stat", path, ENOENT);
  info->kind = it->second.kind;
  info->executable = it->second.executable;
  info->size = it->second.kind == FileKind::kRegular ? it->second.bytes.size() : 0;
  return Status();
}

Status MemoryFileSystem::make_temporary(const std::string& prefix, std::string* path) {
  // The counter rises even when the call then fails, so this object never gives the same number
  // twice.
  std::string name = "/tmp/" + prefix + std::to_string(++temporaries_);
  // The caller cannot know the name beforehand, so only a failure laid on the empty path applies
  // here.
  if (int err = failure(Op::kTemporary, "")) return Status::from_errno("create", name, err);
  put(name, "");
  *path = name;
  return Status();
}

bool MemoryFileSystem::exists(const std::string& path) {
  auto it = files_.find(key(path));
  // A link counts as absent because its target is never held here.
  return it != files_.end() && it->second.kind != FileKind::kLink;
}

Status MemoryFileSystem::current_directory(std::string* path) {
  if (int err = failure(Op::kCurrentDirectory, ".")) return Status::from_errno("getcwd", ".", err);
  *path = kDirectory;
  return Status();
}

std::unique_ptr<FileSystem::Lock> MemoryFileSystem::lock(const std::string& path) {
  std::string lock_path = lock_file_path(key(path));
  LockState& state = locks_[lock_path];
  Status status;
  // A planned failure is looked for only when nobody holds the lock; a further lock joins the
  // holder at once, as in FileLock.
  if (state.holders == 0) {
    if (int err = failure(Op::kLock, path)) status = Status::from_errno("open", lock_path, err);
  }
  if (status.ok()) {
    ++state.holders;
  } else {
    ++state.refusals;
    state.reason = status;
  }
  return std::unique_ptr<Lock>(new MemoryLock(this, lock_path, status));
}

void MemoryFileSystem::release(const std::string& lock_path, bool held) {
  LockState& state = locks_[lock_path];
  if (held) {
    --state.holders;
  } else {
    --state.refusals;
  }
  // Drops the entry with its last lock object, so the map holds only files with a lock object
  // alive.
  if (state.holders == 0 && state.refusals == 0) locks_.erase(lock_path);
}

std::string MemoryFileSystem::key(const std::string& path) const {
  // "/memory/A" and "./A" both become "A". One prefix at most is taken off, so "/memory/./A"
  // becomes "./A", a different name.
  std::string prefix = std::string(kDirectory) + "/";
  if (path.compare(0, prefix.size(), prefix) == 0) return path.substr(prefix.size());
  if (path.compare(0, 2, "./") == 0) return path.substr(2);
  return path;
}

int MemoryFileSystem::failure(Op op, const std::string& path) const {
  // An entry for the path itself wins over the one for every path, so errno 0 laid on one path
  // exempts it from a general failure.
  auto it = failures_.find({op, key(path)});
  if (it != failures_.end()) return it->second;
  it = failures_.find({op, ""});
  return it != failures_.end() ? it->second : 0;
}

bool MemoryFileSystem::room_for(std::size_t more, std::size_t less) const {
  if (capacity_ == 0) return true;
  std::size_t used = 0;
  for (const auto& f : files_) used += f.second.bytes.size();
  // `less` is 0 or the size of a file already counted in `used`, so the unsigned subtraction
  // cannot wrap.
  return used - less + more <= capacity_;
}
