/*
 * Carries bytes between two ports through a pair of one-way queues, wired crosswise so that what
 * one end writes the other reads. A write records the piece, lets the damage change it, perhaps
 * starts a stall, then queues it and wakes the reader. Each direction has its own mutex, which
 * guards its queue, record, damage and stall settings, and no method holds both at once.
 */
#include "tests/support/memory_port.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>

namespace test_support {

struct MemoryLine::Direction {
  mutable std::mutex mutex;
  std::condition_variable ready;
  std::deque<unsigned char> queue;
  std::string written;
  Damage damage;
  bool closed = false;  // the writer hung up
  std::uint64_t stall_after = 0;
  int stall_ms = 0;
  std::chrono::steady_clock::time_point stalled_until{};
};

class MemoryLine::End : public dsz::LinePort {
 public:
  End(Direction* in, Direction* out) : in_(in), out_(out) {}

  dsz::PortRead read(unsigned char* buf, std::size_t max, int timeout_ms, std::size_t* got) override {
    *got = 0;
    std::unique_lock<std::mutex> lock(in_->mutex);
    // Once this side has hung up, bytes still queued toward it are not handed out.
    if (ended_) return dsz::PortRead::kEnd;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // A stall outranks both the queue and the hang-up: until it is over the reader is told of
    // neither, and can only time out.
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      const bool stalled = now < in_->stalled_until;
      if (!stalled && !in_->queue.empty()) break;
      if (!stalled && in_->closed) return dsz::PortRead::kEnd;
      if (now >= deadline) return dsz::PortRead::kTimeout;
      auto until = deadline;
      // Nothing notifies when a stall runs out, so the wait must end then by itself. With a
      // timeout of 100 ms and 30 ms of stall left, the reader wakes after 30 ms and looks at the
      // queue again.
      if (stalled) until = std::min(until, in_->stalled_until);
      in_->ready.wait_until(lock, until);
    }
    const std::size_t n = std::min(max, in_->queue.size());
    std::copy_n(in_->queue.begin(), n, buf);
    in_->queue.erase(in_->queue.begin(), in_->queue.begin() + static_cast<std::ptrdiff_t>(n));
    *got = n;
    return dsz::PortRead::kData;
  }

  bool write(const unsigned char* data, std::size_t n) override {
    std::lock_guard<std::mutex> lock(out_->mutex);
    if (ended_ || out_->closed) return false;
    std::string piece(reinterpret_cast<const char*>(data), n);
    // Taken before the piece is added, so the first piece has offset 0. The count is of undamaged
    // bytes: a Damage that drops or inserts bytes does not shift later offsets.
    const std::uint64_t offset = out_->written.size();
    out_->written += piece;
    if (out_->damage) piece = out_->damage(piece, offset);
    // The write that reaches the count is itself held back, with whatever is still unread. For a
    // count of 100 and pieces of 60 bytes, the second write (120) starts the stall. Zeroing
    // stall_ms keeps it to one stall per call of the setter.
    if (out_->stall_ms > 0 && out_->written.size() >= out_->stall_after) {
      out_->stalled_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(out_->stall_ms);
      out_->stall_ms = 0;
    }
    out_->queue.insert(out_->queue.end(), piece.begin(), piece.end());
    out_->ready.notify_all();
    return true;
  }

  std::string end_reason() const override { return ended_ ? "the line dropped" : ""; }

  // The two locks are taken one after the other, not nested, so both sides may hang up at the same
  // moment without a deadlock.
  void hang_up() {
    {
      std::lock_guard<std::mutex> lock(in_->mutex);
      ended_ = true;
      in_->ready.notify_all();
    }
    std::lock_guard<std::mutex> lock(out_->mutex);
    out_->closed = true;
    out_->ready.notify_all();
  }

 private:
  Direction* in_;
  Direction* out_;
  std::atomic<bool> ended_{false};  // set once, by hang_up()
};

// The ends keep plain pointers into the directions, so the directions must be made first and
// destroyed last; the order of the members in the class sees to both.
MemoryLine::MemoryLine()
    : to_b_(new Direction), to_a_(new Direction), a_(new End(to_a_.get(), to_b_.get())),
      b_(new End(to_b_.get(), to_a_.get())) {}

// Defined here because unique_ptr needs the complete Direction and End to delete them.
MemoryLine::~MemoryLine() = default;

dsz::LinePort* MemoryLine::a() { return a_.get(); }
dsz::LinePort* MemoryLine::b() { return b_.get(); }

namespace {
void set_damage(std::mutex& mutex, Damage* slot, Damage damage) {
  std::lock_guard<std::mutex> lock(mutex);
  *slot = std::move(damage);
}
}  // namespace

void MemoryLine::damage_a_to_b(Damage damage) { set_damage(to_b_->mutex, &to_b_->damage, std::move(damage)); }
void MemoryLine::damage_b_to_a(Damage damage) { set_damage(to_a_->mutex, &to_a_->damage, std::move(damage)); }

void MemoryLine::stall_a_to_b(std::uint64_t after, int ms) {
  std::lock_guard<std::mutex> lock(to_b_->mutex);
  to_b_->stall_after = after;
  to_b_->stall_ms = ms;
}

void MemoryLine::stall_b_to_a(std::uint64_t after, int ms) {
  std::lock_guard<std::mutex> lock(to_a_->mutex);
  to_a_->stall_after = after;
  to_a_->stall_ms = ms;
}

void MemoryLine::hang_up_a() { a_->hang_up(); }
void MemoryLine::hang_up_b() { b_->hang_up(); }

std::string MemoryLine::written_by_a() const {
  std::lock_guard<std::mutex> lock(to_b_->mutex);
  return to_b_->written;
}

std::string MemoryLine::written_by_b() const {
  std::lock_guard<std::mutex> lock(to_a_->mutex);
  return to_a_->written;
}

}  // namespace test_support
