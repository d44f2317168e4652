// A caller's program that takes everything as fast as it comes: a thread
// reading the caller's end of a line and throwing the bytes away, so that
// a sender streaming to it never waits.

#ifndef VORNIX_TESTS_SUPPORT_LINE_DRAIN_H_
#define VORNIX_TESTS_SUPPORT_LINE_DRAIN_H_

#include <atomic>
#include <cstddef>
#include <thread>

namespace support {

class LineDrain {
 public:
  // Starts reading `fd` (a copy of it; the caller keeps its own).
  explicit LineDrain(int fd);
  // Stops reading and waits for the thread.
  ~LineDrain();
  LineDrain(const LineDrain&) = delete;
  LineDrain& operator=(const LineDrain&) = delete;

  // Bytes read so far.
  std::size_t bytes() const { return bytes_; }

 private:
  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> bytes_{0};
  std::thread thread_;
};

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_LINE_DRAIN_H_
