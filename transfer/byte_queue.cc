#include "transfer/byte_queue.h"

namespace dsz {
namespace {

// The consumed front is given back once it is this large and at least
// half of what is held.
constexpr std::size_t kCompactAt = 16 * 1024;

}  // namespace

void ByteQueue::consume(std::size_t n) {
  head_ += n;
  if (head_ == bytes_.size()) {
    clear();
  } else if (head_ >= kCompactAt && head_ * 2 >= bytes_.size()) {
    bytes_.erase(0, head_);
    head_ = 0;
  }
}

}  // namespace dsz
