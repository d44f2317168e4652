/*
 * Gathers outgoing frames in one buffer and writes them in a single call, waits for an intact
 * header against a deadline, and turns failures into a reason and a false return.
 */
#include "transfer/zmodem_link.h"

#include "base/clock.h"

namespace dsz {

bool ZLink::flush() {
  const bool ok = out_.empty() || port_->write(reinterpret_cast<const unsigned char*>(out_.data()), out_.size());
  // Emptied even when the write fails, so a later flush does not repeat old bytes.
  out_.clear();
  return ok;
}

bool ZLink::send_hex(const ZHeader& h) {
  put_hex_header(h, &out_);
  return flush();
}

long long ZLink::after(int ms) { return monotonic_ms() + ms; }

ZRead ZLink::wait_header(ZHeader* h, bool* crc32, long long give_up) {
  for (;;) {
    // Worked out afresh after each damaged header or piece of junk, so all retries share one
    // deadline.
    const long long left = give_up - monotonic_ms();
    if (left <= 0) return ZRead::kTimeout;
    const ZRead r = reader_.read_header(h, crc32, static_cast<int>(left));
    if (r != ZRead::kBad && r != ZRead::kGarbage) return r;
  }
}

bool ZLink::fail(const std::string& why, bool cancel) {
  if (cancel) send_cancel(port_);
  *reason_ = why;
  return false;
}

bool ZLink::fail_read(ZRead r, const std::string& timeout_why) {
  if (r == ZRead::kCancel) return fail("cancelled by the other side", false);
  if (r == ZRead::kEnd) {
    const std::string why = port_->end_reason();
    return fail(why.empty() ? "the line ended" : why, false);
  }
  return fail(timeout_why, true);
}

}  // namespace dsz
