// A scripted caller for running the toolkit (and the door above it)
// in-process: the script's keys go in, what the toolkit sends is kept,
// and a fake clock moves on whenever the toolkit waits with nothing to
// read.
//
// The script is a queue of chunks, one taken at each read: keys (handed
// over up to the read's size, the rest kept for the next read), an action
// run at that read (another node changing a file while this caller types,
// the sysop typing in a chat), or a quiet moment (the clock moves on by
// the read's wait, or by a time of its own).  What happens once the script
// is used up is the state's choice: the line drops, or it stays quiet.

#ifndef VORNIX_TESTS_SUPPORT_FAKE_LINE_H_
#define VORNIX_TESTS_SUPPORT_FAKE_LINE_H_

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/line.h"
#include "toolkit/session.h"
#include "toolkit/toolkit.h"

namespace support {

class FakeClock : public odk::Clock {
 public:
  long long now_ms() override { return now; }
  long long now = 1000000;
};

// One turn of the script.
struct Chunk {
  // Keys, so that a script reads as the caller's typing.
  Chunk(const std::string& k) : keys(k) {}
  Chunk(const char* k) : keys(k) {}
  // Runs `f` at the read that reaches it; that read returns nothing.
  static Chunk action(std::function<void()> f);
  // A read that returns nothing after `ms` on the clock (-1: the read's
  // own wait, 1000 when it would wait for ever).
  static Chunk quiet(long long ms = -1);

  std::string keys;  // empty keys with no action: a quiet moment
  std::function<void()> run;
  long long quiet_ms = -1;
};

struct FakeState {
  std::deque<Chunk> input;
  bool drop_when_empty = false;   // end of file once the input is used up
  std::function<void()> when_used_up;  // run at each read past the script's end
  std::size_t most_per_read = 0;  // bytes one read hands over at most (0: no limit)
  bool keep_output = true;        // false: output only counted
  bool writes_fail = false;       // every write fails, as on a line already gone
  bool hung_up = false;
  bool released = false;
  std::string output;
  long long sent = 0;             // bytes written, kept or not
  std::vector<std::size_t> cuts;  // output size at each read that took keys
  FakeClock clock;
};

class FakeLine : public odk::Line {
 public:
  explicit FakeLine(FakeState* state) : s_(state) {}
  int read(unsigned char* buffer, std::size_t n, int timeout_ms) override;
  bool write(const unsigned char* data, std::size_t n, int) override;
  void hang_up() override { s_->hung_up = true; }
  void release() override { s_->released = true; }

 private:
  int take_keys(unsigned char* buffer, std::size_t n);
  FakeState* s_;
};

// What od_exit did.
struct Exited {
  int errorlevel;
  bool hang_up;
};

// An exit hook that throws Exited, so that a test sees the session end.
[[noreturn]] void throw_on_exit(int errorlevel, bool hang_up);

// Starts the toolkit afresh on a fake line over `state`, for a caller with
// `minutes` left and `idle_seconds` of inactivity allowed (0: none), ANSI
// or plain; od_exit throws Exited.
void start(FakeState* state, bool ansi, int minutes = 60, int idle_seconds = 300);

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_FAKE_LINE_H_
