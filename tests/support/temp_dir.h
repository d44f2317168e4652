// Fresh directories for tests: one that goes away with everything in it,
// and one the process works in for as long as the object lives.

#ifndef VORNIX_TESTS_SUPPORT_TEMP_DIR_H_
#define VORNIX_TESTS_SUPPORT_TEMP_DIR_H_

#include <string>

namespace support {

// A fresh directory under /tmp, removed with everything in it (whatever
// the permission bits of what lies inside) when the object dies.  Aborts
// when no directory can be made.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A TempDir that is the working directory while the object lives; the
// directory the process was in before comes back when it dies.
class InTempDir {
 public:
  InTempDir();
  ~InTempDir();
  InTempDir(const InTempDir&) = delete;
  InTempDir& operator=(const InTempDir&) = delete;
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  std::string old_cwd_;
  TempDir dir_;
};

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_TEMP_DIR_H_
