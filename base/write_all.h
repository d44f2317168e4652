// Writing a whole buffer to a descriptor.

#ifndef VORNIX_BASE_WRITE_ALL_H_
#define VORNIX_BASE_WRITE_ALL_H_

#include <cstddef>
#include <string>

// Writes all `size` bytes of `data` to `fd`, carrying on after short
// writes and after interruptions by a signal.  True when every byte went;
// false with errno set when a write failed (a write that takes nothing
// counts as EIO), some bytes perhaps already written.  Async-signal-safe
// (it calls write() alone), so a forked child may use it before exec.
bool write_all(int fd, const void* data, std::size_t size);
inline bool write_all(int fd, const std::string& bytes) {
  return write_all(fd, bytes.data(), bytes.size());
}

#endif  // VORNIX_BASE_WRITE_ALL_H_
