// Two LinePorts joined in memory, for running a sender and a receiver of
// dsz's engine against each other in one process (each on its own
// thread), or one of them against bytes a test writes and reads itself.
//
// Each direction is a queue.  A test may change the bytes on their way
// (a Damage: flip a byte, drop one, insert some, as a noisy line or a
// host would), stall a direction for a while, or end either side, which
// the other then reads as the line dropping.

#ifndef VORNIX_TESTS_SUPPORT_MEMORY_PORT_H_
#define VORNIX_TESTS_SUPPORT_MEMORY_PORT_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "transfer/line_port.h"

namespace test_support {

// Changes the bytes written in one direction before they are queued.
// `offset` is the count of bytes written that way before this piece.
using Damage = std::function<std::string(const std::string& piece, std::uint64_t offset)>;

class MemoryLine {
 public:
  MemoryLine();
  ~MemoryLine();
  MemoryLine(const MemoryLine&) = delete;
  MemoryLine& operator=(const MemoryLine&) = delete;

  // The two ends: what `a` writes, `b` reads, and the other way round.
  dsz::LinePort* a();
  dsz::LinePort* b();

  // Damage applied to what `a` writes (toward b), and to what `b` writes.
  void damage_a_to_b(Damage damage);
  void damage_b_to_a(Damage damage);

  // Holds back the bytes toward b (or toward a) until `ms` have passed,
  // once, from the moment `after` bytes have gone that way.
  void stall_a_to_b(std::uint64_t after, int ms);
  void stall_b_to_a(std::uint64_t after, int ms);

  // Ends one side: its own reads and writes fail (kEnd) and the other
  // side reads kEnd once the queue toward it is empty.
  void hang_up_a();
  void hang_up_b();

  // Every byte each side has written so far, as written (before damage).
  std::string written_by_a() const;
  std::string written_by_b() const;

 private:
  struct Direction;
  class End;
  std::unique_ptr<Direction> to_b_;
  std::unique_ptr<Direction> to_a_;
  std::unique_ptr<End> a_;
  std::unique_ptr<End> b_;
};

}  // namespace test_support

#endif  // VORNIX_TESTS_SUPPORT_MEMORY_PORT_H_
