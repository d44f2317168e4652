// The log-on notice (notice.h).

#include "door/notice.h"

#include <string>
#include <vector>

#include "base/status.h"
#include "door/file_rules.h"
#include "door/owner_directory.h"
#include "door/slips_file.h"
#include "door/table_file.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"

namespace {

// How long the notice waits for the caller's key: long enough to read
// three lines before a BBS that clears the screen next wipes them.
constexpr int kReadingMs = 5000;
// The widest line the notice sends.
constexpr std::size_t kWidth = 79;

constexpr int kTextAttr = 14;   // the door's prompts: bright yellow
constexpr int kValueAttr = 15;  // what they name: bright white

// Shared way out for failures once the session is up: the reason goes to the sysop, the caller
// sees nothing, and the exit status stays 0. Since it does not return, code after a call can rely
// on the step having worked.
[[noreturn]] void end_quietly(const std::string& why) {
  od_tell_sysop(("Log-on notice not shown: " + why).c_str());
  od_exit(0, false);
}

std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Both tables, whole, or the reason the notice says nothing.
void read_tables(SlipRecord* requests, SlipRecord* slips) {
  for (auto [name, table] : {std::pair<const char*, SlipRecord*>{kRequestFileName, requests},
                             {kSlipFileName, slips}}) {
    Status why;
    // Only kError stops the notice. Any other result, kMissing included, goes on to the scan.
    if (read_whole_table(name, table, kSlipFileSize, &why) == TableRead::kError) {
      end_quietly(why.to_string());
    }
  }
}

// Expects tidings that are not empty. Each part starts with its own line break and none ends with
// one, so the cursor stays behind the prompt while the key is awaited.
void show(const Tidings& t) {
  od_set_attrib(kTextAttr);
  if (t.requests > 0) {
    od_disp_str("\r\n Vornix: ");
    od_set_attrib(kValueAttr);
    od_disp_str(plural(t.requests, "request", "requests").c_str());
    od_set_attrib(kTextAttr);
    od_disp_str(t.requests == 1 ? " waits for a file you own." : " wait for files you own.");
  }
  if (!t.ready.empty()) {
    std::string lead = "\r\n Vornix: ready for you to download: ";
    od_disp_str(lead.c_str());
    od_set_attrib(kValueAttr);
    // The lead's CR LF takes no columns, hence the 2: its 36 visible characters leave 43 of the 79
    // for the names.
    od_disp_str(od_harmless(file_list(t.ready, kWidth - (lead.size() - 2))).c_str());
    od_set_attrib(kTextAttr);
  }
  // With no requests there must be files, because the caller of show() has already left when both
  // are missing.
  const char* what = t.requests == 0 ? "fetch them"
                     : t.ready.empty() ? "answer them"
                                       : "answer and fetch them";
  od_disp_str((std::string("\r\n Open the Vornix door to ") + what + ".  Press a key...").c_str());
  od_set_attrib(7);
}

// One request and two files give "1 request to answer, 2 files ready (A.ZIP, B.ZIP)"; without
// files the brackets are left out.
std::string log_line(const std::string& caller, const Tidings& t) {
  if (t.empty()) return "Log-on notice: nothing waits for " + caller;
  std::string line = "Log-on notice for " + caller + ": " +
                     plural(t.requests, "request", "requests") + " to answer, " +
                     plural(static_cast<int>(t.ready.size()), "file", "files") + " ready";
  for (std::size_t i = 0; i < t.ready.size(); ++i) line += (i == 0 ? " (" : ", ") + t.ready[i];
  return line + (t.ready.empty() ? "" : ")");
}

}  // namespace

// Requests are matched on Owner, slips on Requester. Every matching request counts, while files
// are listed once each, in slot order.
Tidings tidings_for(const std::string& caller, const SlipRecord* requests,
                    const SlipRecord* slips) {
  Tidings t;
  if (caller.empty()) return t;  // a drop file without a name: nobody's records
  for (int slot = 0; slot < kSlipSlots; ++slot) {
    const SlipRecord& r = requests[slot];
    if (slip_in_use(r) && field_is_name(r.Owner, sizeof r.Owner, caller.c_str())) ++t.requests;
  }
  for (int slot = 0; slot < kSlipSlots; ++slot) {
    const SlipRecord& r = slips[slot];
    if (!slip_in_use(r) || !field_is_name(r.Requester, sizeof r.Requester, caller.c_str())) {
      continue;
    }
    std::string file = slip_file(r);
    if (find_traffic_file(file).empty()) continue;
    // Two slips may name one file in different letter case; the first spelling is kept.
    bool known = false;
    for (const std::string& f : t.ready) known = known || same_name(f, file);
    if (!known) t.ready.push_back(file);
  }
  return t;
}

// For A.ZIP, B.ZIP and C.ZIP in 18 columns, the second name would need 5 + 7 + 12 = 24, so the
// result is "A.ZIP and 2 more.", 17 wide.
std::string file_list(const std::vector<std::string>& files, std::size_t width) {
  std::string list;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string name = (i == 0 ? "" : ", ") + files[i];
    std::size_t left = files.size() - i - 1;
    // Room for this name, and for " and N more." after it when more follow.
    std::string tail = left == 0 ? "." : " and " + std::to_string(left) + " more.";
    // The pass before already kept room for this count, so stopping here stays within the width
    // unless the first name alone was too long.
    if (i > 0 && list.size() + name.size() + tail.size() > width) {
      return list + " and " + std::to_string(files.size() - i) + " more.";
    }
    list += name;
  }
  return list + ".";
}

// The error levels are set before the command line is parsed, so that a failure there or in
// od_init() already finds them at 0.
void Log_On_Notice(int argc, char** argv) {
  od_control.brief = 1;
  // However it ends, the log-on goes on: no errorlevel but 0.
  od_control.errorlevel_carrier = 0;
  od_control.errorlevel_hangup = 0;
  od_control.errorlevel_time = 0;
  od_control.errorlevel_inactivity = 0;
  od_control.errorlevel_sysop_return = 0;
  od_control.errorlevel_fatal = 0;
  if (!od_parse_cmd_line(argc, argv)) od_exit(0, false);
  od_init();

  Status config = load_config();
  if (!config.ok()) {
    end_quietly(config.not_found() ? std::string(kConfigFileName) + " not found"
                                   : config.to_string());
  }
  SlipRecord requests[kSlipSlots];
  SlipRecord slips[kSlipSlots];
  read_tables(requests, slips);

  std::string caller = od_control.user_name;
  Tidings t = tidings_for(caller, requests, slips);
  // Logged before the empty case leaves, so the sysop also sees log-ons where nothing waited.
  od_log_write(log_line(od_harmless(caller), t).c_str());
  if (t.empty()) od_exit(0, false);
  show(t);
  od_wait_key(kReadingMs);
  od_disp_str("\r\n");
  od_exit(0, false);
}
