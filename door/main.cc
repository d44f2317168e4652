// vnx: the door's start-up.

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/arguments.h"
#include "base/file_system.h"
#include "base/text.h"
#include "door/display.h"
#include "door/notice.h"
#include "door/report.h"
#include "door/slips_file.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"

namespace {

const char* const kLogTexts[kLogMessageCount] = {
    "Carrier lost, exiting VNX.",
    "SysOp Terminating call, exiting VNX.",
    "User time expired, exiting VNX.",
    "User keyboard inactivity, exiting VNX.",
    "SysOp returning user to BBS, exiting VNX.",
    "Exiting Vornix v1.00",
    "Activating real time system shell",
    "Returning from real time system shell",
    "User requesting chat with SysOp",
    "SysOp Entering system chat mode",
    "Terminating SysOp chat mode",
    "%s Entering Vornix v1.00",
};

// An argument whose second character is m, M, o or O is a reserved
// option.  A path that exists is the drop file's place, never an option:
// "node1" or "/opt/bbs/node1" must not turn the door away.
bool reserved_option(const char* arg) {
  if (std::strlen(arg) < 2 || std::strchr("mMoO", arg[1]) == nullptr) return false;
  return !file_system().exists(arg);
}

// The word after one of these is the option's value, never an option of
// its own: "-log /opt/vornix/vnx.log" names a file that may not exist yet.
bool takes_value(const char* arg) {
  static const char* const kNames[] = {"log", "serial", "socket", "connect", "idle", "watch"};
  for (const char* name : kNames) {
    if (is_option(arg, name)) return true;
  }
  return false;
}

// True when `name` is one of the options, not the value of another.
bool has_option(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i) {
    if (is_option(argv[i], name)) return true;
    if (takes_value(argv[i])) ++i;
  }
  return false;
}

// The command line without option `name` (as has_option finds it), for
// the toolkit, which does not know the door's own modes.
std::vector<char*> without_option(int argc, char** argv, const char* name) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && is_option(argv[i], name)) continue;
    rest.push_back(argv[i]);
    if (i > 0 && takes_value(argv[i]) && i + 1 < argc) rest.push_back(argv[++i]);
  }
  rest.push_back(nullptr);
  return rest;
}

void name_the_door() {
  for (int i = 0; i < kLogMessageCount; ++i) od_control.log_messages[i] = kLogTexts[i];
  std::snprintf(od_control.prog_name, sizeof od_control.prog_name, "Kelvane v1.00");
  od_control.door_usage =
      "  -notice         the log-on notice: what waits in the door for the caller,\n"
      "                  or nothing when nothing does\n"
      "  -report         alone: print every open request and return slip, and\n"
      "                  the totals\n";
}

}  // namespace

int main(int argc, char** argv) {
  take_utf8_arguments(&argc, &argv);
  // The log-on notice takes the session's command line; whatever is wrong
  // with it (a reserved option among it) is the sysop's to read, never
  // the caller's.
  if (has_option(argc, argv, "notice")) {
    name_the_door();
    std::vector<char*> rest = without_option(argc, argv, "notice");
    Log_On_Notice(static_cast<int>(rest.size()) - 1, rest.data());
  }
  if (has_option(argc, argv, "report")) {
    if (argc != 2) {
      std::fprintf(stderr, "vnx: -report takes no other argument; run it in the door's directory\n");
      return 1;
    }
    return Sysop_Report();
  }
  for (int i = 1; i < argc; ++i) {
    if (reserved_option(argv[i])) {
      std::printf("\nEmpty Option At This Time....\n");
      return 20;
    }
    if (takes_value(argv[i])) ++i;
  }
  if (has_option(argc, argv, "version")) {
    std::printf("vnx (Vornix) 1.00\n");
    return 0;
  }
  // -watch runs the sysop's console instead of a session.
  if (has_option(argc, argv, "watch")) return od_watch_main(argc, argv);
  // The first argument names the drop file's place; the toolkit takes its
  // own options from the rest.
  name_the_door();
  int status = 0;
  if (!od_parse_cmd_line(argc, argv, &status)) return status;

  Read_Config();
  od_init();
  od_control.page_pausing = 0;

  od_clr_scr();
  od_set_attrib(10);
  od_printf("Loading VNX Information Center..");
  od_send_file("VNX");
  styled(2, "\n\r Press Any Key To Continue",
         "\n\r `bright yellow`Press Any Key To Continue`bright white`...");
  od_get_key(true);

  od_clr_scr();
  styled(2, "\n\r Reading Databases...",
         "\n\r `bright yellow`Reading Databases`bright white`...");
  styled(2, "\n\r Checking Requests...",
         "\n\r `bright yellow`Checking Requests`bright white`...");
  tidy_partial_uploads();
  Read_Requests();
  styled(2, "\n\r Scanning Return Slip's...",
         "\n\r `bright yellow`Scanning Return Slips`bright white`'`bright yellow`s`bright "
         "white`...");
  Request_SlipsFunc(od_control.user_name);

  Run_Main();
}
