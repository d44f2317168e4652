#include "bench/capture.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>

#include "toolkit/line.h"
#include "toolkit/toolkit.h"
#include "toolkit/session.h"

namespace {

class ScriptClock : public odk::Clock {
 public:
  long long now_ms() override { return now; }
  long long now = 1000000;
};

struct Script {
  std::deque<std::string> input;
  std::string output;
  std::vector<std::size_t> cuts;  // output length at each read that took input
  ScriptClock clock;
};

class ScriptLine : public odk::Line {
 public:
  explicit ScriptLine(Script* s) : s_(s) {}
  int read(unsigned char* buffer, std::size_t n, int timeout_ms, const sigset_t*) override {
    if (s_->input.empty()) return -1;  // the caller is gone
    if (s_->input.front().empty()) {   // an empty chunk: a quiet moment
      s_->input.pop_front();
      s_->clock.now += timeout_ms < 0 ? 1000 : timeout_ms;
      return 0;
    }
    std::string chunk = s_->input.front();
    s_->input.pop_front();
    if (chunk.size() > n) {
      s_->input.push_front(chunk.substr(n));
      chunk.resize(n);
    }
    s_->cuts.push_back(s_->output.size());
    chunk.copy(reinterpret_cast<char*>(buffer), chunk.size());
    return static_cast<int>(chunk.size());
  }
  bool write(const unsigned char* data, std::size_t n, int, const sigset_t*) override {
    s_->output.append(reinterpret_cast<const char*>(data), n);
    return true;
  }
  void hang_up() override {}
  void release() override {}

 private:
  Script* s_;
};

struct SessionEnded {
  int errorlevel;
};

// The descriptors open now.
std::set<int> open_fds() {
  std::set<int> fds;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return fds;
  int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') fds.insert(std::atoi(e->d_name));
  }
  closedir(d);
  fds.erase(own);
  return fds;
}

void end_session(int errorlevel, bool) { throw SessionEnded{errorlevel}; }

}  // namespace

std::string Captured::whole() const {
  std::string all;
  for (const std::string& p : pieces) all += p;
  return all;
}

std::vector<std::string> keys_of(const std::string& keys) {
  std::vector<std::string> out;
  for (char c : keys) out.push_back(std::string(1, c));
  return out;
}

Captured capture(CallerStyle style, const std::vector<std::string>& input,
                 const std::function<void()>& body, const char* user) {
  Script script;
  script.input.assign(input.begin(), input.end());
  odk::reset_for_testing();
  od_control.user_ansi = style == CallerStyle::kAnsi;
  od_control.user_avatar = style == CallerStyle::kAvatar;
  od_control.user_rip = 0;
  od_control.user_timelimit = 60;
  od_control.user_screen_length = 24;
  od_control.inactivity_seconds = 0;
  od_control.line_kind = kLineNone;
  od_control.telnet = 0;
  od_control.utf8 = 0;
  od_control.page_pausing = 0;
  std::snprintf(od_control.system_name, sizeof od_control.system_name, "Harbour Light BBS");
  std::snprintf(od_control.sysop_name, sizeof od_control.sysop_name, "Sysop Person");
  std::snprintf(od_control.user_name, sizeof od_control.user_name, "%s", user);
  odk::start_for_testing(std::make_unique<ScriptLine>(&script), &script.clock);
  odk::set_exit_hook(end_session);
  Captured result;
  std::set<int> before = open_fds();
  try {
    body();
    odk::flush();
  } catch (const SessionEnded& e) {
    result.errorlevel = e.errorlevel;
  }
  // A session that ends inside a toolkit call never returns from it, so
  // a file it had open (a list being shown) stays open: in a door the
  // process ends there, here the run goes on.
  for (int fd : open_fds()) {
    if (before.count(fd) == 0) close(fd);
  }
  odk::set_exit_hook(nullptr);
  odk::reset_for_testing();
  std::size_t from = 0;
  for (std::size_t cut : script.cuts) {
    result.pieces.push_back(script.output.substr(from, cut - from));
    from = cut;
  }
  result.pieces.push_back(script.output.substr(from));
  return result;
}
