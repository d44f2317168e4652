/*
 * Builds failures in two steps: from_errno() formats the text and has failure() set the flag, then
 * adds the number not_found() tests.
 */
#include "base/status.h"

#include <cerrno>
#include <cstring>

Status Status::failure(std::string message) {
  Status s;
  s.failed_ = true;
  s.message_ = std::move(message);
  return s;
}

Status Status::from_errno(const std::string& operation, const std::string& path, int err) {
  Status s = failure(operation + " " + path + ": " + std::strerror(err));
  s.errno_ = err;
  return s;
}

bool Status::not_found() const { return failed_ && errno_ == ENOENT; }
