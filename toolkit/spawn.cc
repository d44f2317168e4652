// Child programs (od_spawn, whose contract is in toolkit.h): a transfer
// program takes over the caller's line while the session waits for it.
// What to run and on which line is decided here; running it is the
// platform's (toolkit/child_program.h).

#include <cstdlib>
#include <string>
#include <vector>

#include "base/program_path.h"
#include "toolkit/attr.h"
#include "toolkit/child_program.h"
#include "toolkit/line.h"
#include "toolkit/session.h"
#include "toolkit/toolkit.h"

namespace {

std::vector<std::string> split_words(const char* command_line) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = command_line; *p != '\0'; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(*p);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The program's path, or "" when there is none to run.
std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return is_program(name) ? name : "";
  std::string dir = odk::executable_directory();
  if (!dir.empty() && is_program(dir + "/" + name)) return dir + "/" + name;
  const char* path = std::getenv("PATH");
  return find_on_path(name, path != nullptr ? path : kDefaultSearchPath);
}

const char* line_word() {
  switch (od_control.line_kind) {
    case kLineSocket:
      return od_control.telnet ? "telnet" : "raw";
    case kLineStdio:
    case kLineSerial:
      return "raw";
    case kLineLocal:
    case kLineNone:
    default:
      return "local";
  }
}

// Drops what a child left unread on `line`: the tail of a transfer must
// not be taken for keys.
void drop_unread_input(odk::Line* line) {
  if (line == nullptr) return;
  unsigned char buf[1024];
  for (int i = 0; i < 64; ++i) {
    if (line->read(buf, sizeof buf, 0) <= 0) break;
  }
}

}  // namespace

void odk::StatusLines::feed(const char* data, std::size_t n, const ChildWatch& watch) {
  for (std::size_t i = 0; i < n; ++i) {
    if (data[i] == '\n') {
      if (watch.status) watch.status(partial_);
      partial_.clear();
    } else if (partial_.size() < kMaxStatusLine) {
      partial_.push_back(data[i]);
    }
  }
}

bool od_spawn(const char* command_line) {
  odk::ChildProgram program;
  program.words = split_words(command_line != nullptr ? command_line : "");
  if (program.words.empty()) return false;
  program.path = find_program(program.words[0]);
  if (program.path.empty()) return false;

  // Before od_init the program's own standard input and output are all
  // there is; a line that is gone has nothing to give.
  odk::Line* line = odk::line();
  if (line != nullptr) {
    if (line->in_fd() < 0 || line->out_fd() < 0) return false;
    program.in = line->in_fd();
    program.out = line->out_fd();
  }
  program.line_word = line_word();
  program.hosted = line != nullptr && odk::line_hosted();
  program.double_ff = line != nullptr && odk::line_doubles_ff();

  odk::flush();
  // The sysop's console stays served while the child runs, and shows what
  // the child says of itself.
  odk::ChildWatch watch;
  watch.fds = odk::wait_source_fds;
  watch.ready = odk::serve_wait_source;
  watch.status = [](const std::string& text) { odk::tell_child_status(true, text); };
  odk::tell_child_status(true, "");
  bool stopped = false;
  bool ok = odk::run_child_program(program, watch, &stopped);
  odk::tell_child_status(false, "");

  // The child may have left the terminal in any mode and colour.
  if (line != nullptr) line->make_raw();
  odk::current_attr() = odk::kAttrUnknown;
  if (stopped) odk::poll_line();  // ends the session as a lost carrier
  drop_unread_input(line);
  odk::note_activity();
  return ok;
}
