/*
 * Maps a line's traits to ZModem escaping choices, keeping no state.
 */
#include "transfer/line_escapes.h"

namespace dsz {

EscapeSet sender_escapes(const LineEscapes& line, bool escctl) {
  EscapeSet set;
  // Either the receiver's request or the line's own trait is enough.
  set.all_controls = escctl || line.controls_unsafe;
  set.cr_lf = line.hosted;
  set.dle = !line.hosted;
  set.rub = line.ff_unsafe;
  return set;
}

bool sender_announces_escctl(const LineEscapes& line) { return line.controls_unsafe; }

bool receiver_asks_escctl(const LineEscapes& line) { return line.controls_unsafe; }

}  // namespace dsz
