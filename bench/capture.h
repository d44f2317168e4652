// Runs door code in this process on a scripted caller's line and keeps
// what it sends, cut into pieces at every read: piece 0 is what was sent
// before the first key was read, piece k what was sent after the k-th
// input chunk was taken until the door next read the line.  The output is
// the toolkit's own, byte for byte as it would go to a raw line.

#ifndef VORNIX_BENCH_CAPTURE_H_
#define VORNIX_BENCH_CAPTURE_H_

#include <functional>
#include <string>
#include <vector>

enum class CallerStyle { kAnsi, kAvatar, kPlain };

struct Captured {
  std::vector<std::string> pieces;
  int errorlevel = -1;  // when the door ended the session, else -1
  std::string whole() const;
};

// Runs `body` for a caller of the given style.  Each entry of `input` is
// handed over by one read; when the input is used up the line drops (the
// session then ends with the carrier-lost errorlevel).  The caller's name
// is `user`, the BBS "Harbour Light BBS", the sysop "Sysop Person".
// Runs in the current directory; VNX_DELAY_SCALE should be 0.
Captured capture(CallerStyle style, const std::vector<std::string>& input,
                 const std::function<void()>& body, const char* user = "Quiet Reader");

// One chunk per byte of `keys`.
std::vector<std::string> keys_of(const std::string& keys);

#endif  // VORNIX_BENCH_CAPTURE_H_
