// A scripted caller for running the toolkit in-process: input bytes go in,
// output bytes are kept, and a fake clock moves on whenever the toolkit
// waits with nothing to read.

#ifndef VORNIX_TESTS_TOOLKIT_FAKE_LINE_H_
#define VORNIX_TESTS_TOOLKIT_FAKE_LINE_H_

#include <deque>
#include <memory>
#include <string>

#include "toolkit/line.h"
#include "toolkit/toolkit.h"
#include "toolkit/session.h"

namespace testing_line {

class FakeClock : public odk::Clock {
 public:
  long long now_ms() override { return now; }
  long long now = 1000000;
};

struct FakeState {
  std::deque<std::string> input;  // chunks, one per read
  bool drop_when_empty = false;   // end of file once the input is used up
  bool hung_up = false;
  bool released = false;
  std::string output;
  FakeClock clock;
};

class FakeLine : public odk::Line {
 public:
  explicit FakeLine(FakeState* state) : s_(state) {}
  int read(unsigned char* buffer, std::size_t n, int timeout_ms, const sigset_t*) override {
    if (!s_->input.empty()) {
      std::string& chunk = s_->input.front();
      std::size_t k = chunk.size() < n ? chunk.size() : n;
      chunk.copy(reinterpret_cast<char*>(buffer), k);
      chunk.erase(0, k);
      if (chunk.empty()) s_->input.pop_front();
      return static_cast<int>(k);
    }
    if (s_->drop_when_empty) return -1;
    s_->clock.now += timeout_ms < 0 ? 1000 : timeout_ms;
    return 0;
  }
  bool write(const unsigned char* data, std::size_t n, int, const sigset_t*) override {
    s_->output.append(reinterpret_cast<const char*>(data), n);
    return true;
  }
  void hang_up() override { s_->hung_up = true; }
  void release() override { s_->released = true; }

 private:
  FakeState* s_;
};

// What od_exit did.
struct Exited {
  int errorlevel;
  bool hang_up;
};

inline void throw_on_exit(int errorlevel, bool hang_up) { throw Exited{errorlevel, hang_up}; }

// Starts the toolkit on a fake line with the caller's settings given.
inline void start(FakeState* state, bool ansi, int minutes = 60, int idle_seconds = 300) {
  odk::reset_for_testing();
  od_control.user_ansi = ansi;
  od_control.user_avatar = 0;
  od_control.user_rip = 0;
  od_control.utf8 = 0;
  od_control.telnet = 0;
  od_control.line_kind = kLineStdio;
  od_control.user_timelimit = static_cast<int16_t>(minutes);
  od_control.inactivity_seconds = idle_seconds;
  od_control.page_pausing = 0;
  odk::set_exit_hook(throw_on_exit);
  odk::start_for_testing(std::make_unique<FakeLine>(state), &state->clock);
}

}  // namespace testing_line

#endif  // VORNIX_TESTS_TOOLKIT_FAKE_LINE_H_
