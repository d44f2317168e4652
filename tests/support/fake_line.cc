/*
 * Drives the toolkit from a script instead of a real line. start resets the toolkit, fills in the
 * caller's settings and hands it a FakeLine; reads then consume the chunk queue in the shared
 * FakeState, and writes add to its output. The clock is moved on by reads that find nothing, so
 * timeouts pass without real waiting.
 */
#include "tests/support/fake_line.h"

namespace support {

Chunk Chunk::action(std::function<void()> f) {
  Chunk c("");
  c.run = std::move(f);
  return c;
}

Chunk Chunk::quiet(long long ms) {
  Chunk c("");
  c.quiet_ms = ms;
  return c;
}

int FakeLine::read(unsigned char* buffer, std::size_t n, int timeout_ms) {
  long long wait = timeout_ms < 0 ? 1000 : timeout_ms;
  if (s_->input.empty()) {
    // The hook runs before the drop test, so it can set drop_when_empty for this same read; input
    // it queues waits for a later one.
    if (s_->when_used_up) s_->when_used_up();
    if (s_->drop_when_empty) return -1;
    s_->clock.now += wait;
    return 0;
  }
  Chunk& c = s_->input.front();
  if (c.run) {
    // Popping destroys the chunk that c refers to, so the action is moved out first and may then
    // alter the queue itself.
    std::function<void()> run = std::move(c.run);
    s_->input.pop_front();
    run();
    return 0;
  }
  if (c.keys.empty()) {
    s_->clock.now += c.quiet_ms >= 0 ? c.quiet_ms : wait;
    s_->input.pop_front();
    return 0;
  }
  return take_keys(buffer, n);
}

int FakeLine::take_keys(unsigned char* buffer, std::size_t n) {
  std::string& keys = s_->input.front().keys;
  // With most_per_read 3, "hello" goes out as "hel", then "lo"; the chunk stays at the front until
  // its last key is taken.
  if (s_->most_per_read > 0 && n > s_->most_per_read) n = s_->most_per_read;
  std::size_t k = keys.size() < n ? keys.size() : n;
  s_->cuts.push_back(s_->output.size());
  keys.copy(reinterpret_cast<char*>(buffer), k);
  keys.erase(0, k);
  if (keys.empty()) s_->input.pop_front();
  return static_cast<int>(k);
}

bool FakeLine::write(const unsigned char* data, std::size_t n, int) {
  if (s_->writes_fail) return false;
  s_->sent += static_cast<long long>(n);
  if (s_->keep_output) s_->output.append(reinterpret_cast<const char*>(data), n);
  return true;
}

void throw_on_exit(int errorlevel, bool hang_up) { throw Exited{errorlevel, hang_up}; }

void start(FakeState* state, bool ansi, int minutes, int idle_seconds) {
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

}  // namespace support
