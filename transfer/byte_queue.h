// Bytes waiting for one side of the line, taken from the front without
// moving the rest every time.

#ifndef VORNIX_TRANSFER_BYTE_QUEUE_H_
#define VORNIX_TRANSFER_BYTE_QUEUE_H_

#include <cstddef>
#include <string>

namespace dsz {

class ByteQueue {
 public:
  bool empty() const { return head_ == bytes_.size(); }
  std::size_t size() const { return bytes_.size() - head_; }
  const char* data() const { return bytes_.data() + head_; }
  std::string* tail() { return &bytes_; }  // appending here adds to the back
  // Drops the first `n` (<= size()) bytes.
  void consume(std::size_t n);
  void clear() {
    bytes_.clear();
    head_ = 0;
  }

 private:
  std::string bytes_;
  std::size_t head_ = 0;
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_BYTE_QUEUE_H_
