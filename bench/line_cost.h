// What a stream of bytes to an ANSI caller costs on the line, against the
// least any ANSI encoder could send for the same screen.
//
// The stream is read as a terminal of the ANSI.SYS kind reads it: SGR
// sequences (ESC [ ... m) change the attribute; every other byte, other
// escape sequences included, is fixed and must be sent as it is.  What an
// encoder may choose is only the SGR sequences: the bound keeps every
// other byte and puts between them the fewest SGR bytes that still show
// each character in its attribute.  Each SGR sequence costs ESC [ m plus
// its parameters from the ANSI.SYS set (0, 1, 5, 30-37, 40-47) written out
// (no empty parameters), and bright or blink can only be turned off by 0.
//
// Two bounds:
//  - exact: every printable byte in exactly its attribute; a clear (ESC [ J
//    or ESC [ K) in its background;
//  - visual: a blank (space, 0xFF) or a clear needs only its background,
//    since nothing shows its foreground, bright or blink.

#ifndef VORNIX_BENCH_LINE_COST_H_
#define VORNIX_BENCH_LINE_COST_H_

#include <cstddef>
#include <string>

// The attribute of a terminal in an unknown state.
constexpr int kUnknownAttr = -1;

// Bytes of the shortest single SGR sequence from attribute `from` (or
// kUnknownAttr) to `to`; 0 when they are equal.  Written independently of
// the toolkit's encoder, so that the two can check each other.
int sgr_cost(int from, int to);

struct LineCost {
  std::size_t bytes = 0;         // everything sent
  std::size_t sgr_bytes = 0;     // of which SGR sequences
  std::size_t exact_bound = 0;   // the least for the same screen, exact
  std::size_t visual_bound = 0;  // the least, blanks by background only
};

// Follows an ANSI stream one piece at a time, so that each piece (one
// screen) gets its own cost from the state the earlier pieces left.
class AnsiCostMeter {
 public:
  explicit AnsiCostMeter(int start_attr = kUnknownAttr) : attr_(start_attr) {}

  // The cost of `piece`, sent when the terminal is where the earlier
  // pieces left it.  An escape sequence cut at the end of a piece is
  // carried over to the next.
  LineCost measure(const std::string& piece);

  // The attribute the terminal shows now.
  int attr() const { return attr_; }

 private:
  int attr_;
  std::string pending_;  // an unfinished escape sequence
};

// Bytes on the line at `bps` bits per second (ten bits a byte), in seconds.
inline double line_seconds(std::size_t bytes, int bps) {
  return static_cast<double>(bytes) * 10.0 / bps;
}

#endif  // VORNIX_BENCH_LINE_COST_H_
