#include "bench/capture.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "tests/support/fake_line.h"
#include "toolkit/line.h"
#include "toolkit/session.h"
#include "toolkit/toolkit.h"

namespace {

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
  // An empty chunk is a quiet moment; once the input is used up the
  // caller is gone.
  support::FakeState script;
  for (const std::string& chunk : input) script.input.push_back(chunk);
  script.drop_when_empty = true;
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
  odk::start_for_testing(std::make_unique<support::FakeLine>(&script), &script.clock);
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
