// The toolkit's command-line options.

#include <errno.h>
#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/toolkit.h"
#include "toolkit/options.h"
#include "base/text.h"

namespace odk {

// Turns the command line into settings that are split between the Options object returned here and
// the global od_control, which takes the idle limit, log path and drop path. od_parse_cmd_line()
// runs read_options(), which walks the words once and stores each setting as it meets it, then
// prints the usage or lets the program go on. Options is a local static, built on the first call,
// so it is ready whichever code asks first.
Options& options() {
  static Options o;
  return o;
}

}  // namespace odk

namespace {

// This is a printf format with a single %s, filled with the program's name. A percent sign added
// to the text must be doubled.
const char kUsage[] =
    "usage: %s [DROP] [options]\n"
    "  DROP            the directory holding the BBS's drop file, or the drop file\n"
    "                  itself (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF, CHAIN.TXT)\n"
    "  -local          local session without a drop file: this console is the caller\n"
    "  -socket N       the caller is on the open telnet socket N\n"
    "  -stdio          the caller is on standard input and output\n"
    "  -serial DEVICE  the caller is on the serial line DEVICE\n"
    "  -connect PORT   connect to the local TCP port the BBS opened for the caller\n"
    "  -telnet, -raw   the socket carries telnet / plain bytes\n"
    "  -realname       use the caller's real name rather than the handle\n"
    "  -utf8, -cp437   the caller's terminal character set (default CP437)\n"
    "  -idle SECONDS   end the call after this long without a key (default 300)\n"
    "  -log FILE       write a session log to FILE\n"
    "  -watch [NODE]   the sysop's console: watch the session on NODE, chat with\n"
    "                  the caller, give or take time, end the call\n"
    "  -version        the program's name and version\n"
    "  -help           this text\n";

// Options are taken with one or two dashes, in any letter case.
bool is(const char* arg, const char* name) { return is_option(arg, name); }

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// A whole decimal number from `low` to `high`.
bool parse_number(const char* text, long low, long high, long* value) {
  // For an empty text strtol() stops at the closing zero and gives 0, which would pass the test on
  // *end below, so it is refused first.
  if (*text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  // A stop before the closing zero means trailing characters: "12x" is refused. errno catches
  // numbers too big for a long, and *value is written only on success.
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

// Reads the command line into options(); false with a one-line reason in
// *problem at the first word it cannot take.
bool read_options(int argc, char** argv, bool* help, std::string* problem) {
  // Settings are stored as they are read, with no undoing: after "-socket 5 -bogus" the result is
  // false, yet socket_fd is already 5.
  odk::Options& o = odk::options();
  bool have_drop = false;
  // The word after an option that takes one; null (and *problem set) when
  // there is none.
  auto value_of = [&](int* i, const char* what) -> const char* {
    if (*i + 1 >= argc) {
      *problem = std::string(argv[*i]) + " needs " + what;
      return nullptr;
    }
    // Moves the caller's index onto the value, so the loop's own ++i then steps past it. The value
    // is not looked at here, so one that begins with a dash is taken too.
    return argv[++*i];
  };
  // The number after an option, from `low` to `high`.
  auto number_of = [&](int* i, const char* what, long low, long high, long* v) {
    // Kept before value_of() moves the index, because the message below must name the option and
    // not its value.
    const char* option = argv[*i];
    const char* text = value_of(i, what);
    if (text == nullptr) return false;
    if (parse_number(text, low, high, v)) return true;
    *problem = std::string(option) + " needs " + what + ", not \"" + text + "\"";
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    long v = 0;
    const char* text = nullptr;
    // Help ends the reading at once, so words after it are not checked, but a bad word before it
    // is still reported as an error.
    if (is(a, "help") || is(a, "h") || std::strcmp(a, "-?") == 0) {
      *help = true;
      return true;
    } else if (is(a, "local")) {
      o.local = true;
    } else if (is(a, "socket")) {
      // The upper limit of INT_MAX keeps the cast to int below from losing anything.
      if (!number_of(&i, "a descriptor number", 0, INT_MAX, &v)) return false;
      o.socket_fd = static_cast<int>(v);
    } else if (is(a, "stdio")) {
      o.stdio = true;
    } else if (is(a, "serial")) {
      if ((text = value_of(&i, "a DEVICE")) == nullptr) return false;
      o.serial = text;
    } else if (is(a, "connect")) {
      if (!number_of(&i, "a port number from 1 to 65535", 1, 65535, &v)) return false;
      o.connect_port = static_cast<int>(v);
    } else if (is(a, "telnet")) {
      // This and -raw write the same field, so the later of the two on the line wins; -utf8 and
      // -cp437 work the same way.
      o.telnet = 1;
    } else if (is(a, "raw")) {
      o.telnet = 0;
    } else if (is(a, "realname")) {
      o.real_name = true;
    } else if (is(a, "utf8")) {
      o.utf8 = 1;
    } else if (is(a, "cp437")) {
      o.utf8 = 0;
    } else if (is(a, "idle")) {
      if (!number_of(&i, "a number of seconds (0: never)", 0, INT_MAX, &v)) return false;
      od_control.inactivity_seconds = static_cast<int>(v);
    } else if (is(a, "log")) {
      if ((text = value_of(&i, "a FILE")) == nullptr) return false;
      std::snprintf(od_control.log_path, sizeof od_control.log_path, "%s", text);
    } else if (a[0] == '-') {
      *problem = std::string("unknown option ") + a;
      return false;
    } else if (!have_drop) {
      // The drop file's place: taken whole, however long the path is.
      std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s", a);
      // Later words without a dash match no branch and are passed over.
      have_drop = true;
    }
  }
  // Without a drop word the path is emptied, whatever it held before the call.
  if (!have_drop) od_control.info_path[0] = '\0';
  return true;
}

}  // namespace

bool od_parse_cmd_line(int argc, char** argv, int* exit_status) {
  const char* program = argc > 0 ? base_name(argv[0]) : "vnx";
  bool help = false;
  std::string problem;
  int status = 0;
  bool go_on = false;
  if (!read_options(argc, argv, &help, &problem)) {
    if (od_control.brief) {
      // One line for the sysop, in the log named wherever -log stands.
      for (int i = 1; i + 1 < argc && od_control.log_path[0] == '\0'; ++i) {
        if (is(argv[i], "log")) {
          std::snprintf(od_control.log_path, sizeof od_control.log_path, "%s", argv[i + 1]);
        }
      }
      od_tell_sysop(problem.c_str());
    } else {
      std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
      std::fprintf(stderr, kUsage, program);
      if (od_control.door_usage != nullptr) std::fputs(od_control.door_usage, stderr);
    }
    status = od_control.errorlevel_fatal;
  } else if (help) {
    std::printf(kUsage, program);
    if (od_control.door_usage != nullptr) std::fputs(od_control.door_usage, stdout);
  } else {
    go_on = true;
  }
  if (exit_status != nullptr) *exit_status = status;
  return go_on;
}
