// The toolkit's command-line options.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/toolkit.h"
#include "toolkit/options.h"

namespace odk {

Options& options() {
  static Options o;
  return o;
}

}  // namespace odk

namespace {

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
    "  -help           this text\n";

bool is(const char* arg, const char* name) {
  // Options are taken with one or two dashes, in any letter case.
  if (arg[0] != '-') return false;
  const char* a = arg + 1;
  if (*a == '-') ++a;
  return strcasecmp(a, name) == 0;
}

// The number after an option, or `fallback` when it is missing or bad.
long number_at(int argc, char** argv, int* i, long fallback) {
  if (*i + 1 >= argc) return fallback;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(argv[*i + 1], &end, 10);
  if (end == argv[*i + 1] || *end != '\0') return fallback;
  // Every option's number goes into an int: one that does not fit is as
  // bad as one that is not a number.
  if (errno == ERANGE || v > INT_MAX || v < INT_MIN) return fallback;
  ++*i;
  return v;
}

}  // namespace

bool od_parse_cmd_line(int argc, char** argv) {
  odk::Options& o = odk::options();
  bool have_drop = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (is(a, "help") || is(a, "h") || strcmp(a, "-?") == 0) {
      std::printf(kUsage, argc > 0 ? argv[0] : "vnx");
      return false;
    } else if (is(a, "local")) {
      o.local = true;
    } else if (is(a, "socket")) {
      o.socket_fd = static_cast<int>(number_at(argc, argv, &i, -1));
    } else if (is(a, "stdio")) {
      o.stdio = true;
    } else if (is(a, "serial")) {
      if (i + 1 < argc) o.serial = argv[++i];
    } else if (is(a, "connect")) {
      o.connect_port = static_cast<int>(number_at(argc, argv, &i, 0));
    } else if (is(a, "telnet")) {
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
      long v = number_at(argc, argv, &i, od_control.inactivity_seconds);
      od_control.inactivity_seconds = v < 0 ? 0 : static_cast<int>(v);
    } else if (is(a, "log")) {
      if (i + 1 < argc) {
        std::snprintf(od_control.log_path, sizeof od_control.log_path, "%s", argv[++i]);
      }
    } else if (a[0] != '-' && !have_drop) {
      // The drop file's place: taken whole, however long the path is.
      std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s", a);
      have_drop = true;
    }
  }
  if (!have_drop) od_control.info_path[0] = '\0';
  return true;
}
