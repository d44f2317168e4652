// The outcome of an operation on the system: OK, or a failure that keeps
// its reason as one line, "operation path: reason" (for instance
// "rename .VNX.DAT.a1b2c3 to VNX.DAT: Read-only file system").
//
// A Status is a small value, returned and copied freely; OK costs an empty
// string.  Where a failure came from errno, its number stays readable, so
// a caller can tell a missing file from one that cannot be read.

#ifndef VORNIX_BASE_STATUS_H_
#define VORNIX_BASE_STATUS_H_

#include <string>

class Status {
 public:
  // OK.
  Status() = default;

  // A failure with `message` as its reason and no errno.
  static Status failure(std::string message);

  // A failure of `operation` on `path` from errno `err`:
  // "operation path: strerror(err)".
  static Status from_errno(const std::string& operation, const std::string& path, int err);

  bool ok() const { return !failed_; }
  // The errno the failure came from, 0 when OK or when there was none.
  int error_number() const { return errno_; }
  // Whether the failure is that the file was not there (ENOENT).
  bool not_found() const;
  // "OK", or the failure's one-line reason.
  std::string to_string() const { return failed_ ? message_ : "OK"; }

 private:
  bool failed_ = false;
  int errno_ = 0;
  std::string message_;
};

#endif  // VORNIX_BASE_STATUS_H_
