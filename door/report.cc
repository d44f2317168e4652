// The sysop's report (report.h).

#include "door/report.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/file_system.h"
#include "base/locale.h"
#include "base/status.h"
#include "door/file_rules.h"
#include "door/owner_directory.h"
#include "door/slips_file.h"
#include "door/table_file.h"
#include "door/vornix.h"

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long days_from_civil(long y, long m, long d) {
  y -= m <= 2;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The record's date in days, or -1 when it holds no real date.
long record_day(const SlipRecord& r) {
  int y = r.Year.get(), m = r.Month.get(), d = r.Day.get();
  if (y < 1900 || m < 1 || m > 12 || d < 1 || d > 31) return -1;
  return days_from_civil(y, m, d);
}

// A caller's text as the sysop's terminal may show it: control bytes as
// '.', CP437 letters in UTF-8 where the terminal takes it, else '?'.
std::string shown(const std::string& text) {
  static const bool utf8 = locale_is_utf8();
  std::string out;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) out.push_back('.');
    else if (c < 0x80) out.push_back(ch);
    else if (utf8) cp437_to_utf8(c, &out);
    else out.push_back('?');
  }
  return out;
}

struct Totals {
  int requests = 0;
  int slips = 0;
  int waiting = 0;                  // return slips whose file is here
  long long bytes = 0;              // of the files waiting, each file once
  std::vector<std::string> counted;  // the files whose bytes are in `bytes`
  long oldest_day = -1;
  std::string oldest;               // what the oldest record is
};

// One table's part of the report; false when it could not be read.
bool report_table(const char* file_name, const char* title, bool slips, long today,
                  Totals* totals) {
  SlipRecord table[kSlipSlots];
  Status why;
  TableRead got = read_whole_table(file_name, table, kSlipFileSize, &why);
  std::printf("\n%s (%s)\n", title, file_name);
  if (got == TableRead::kMissing) {
    std::printf("  none: there is no %s\n", file_name);
    return true;
  }
  if (got == TableRead::kError) {
    std::printf("  not read: %s\n", why.to_string().c_str());
    return false;
  }
  bool any = false;
  for (int slot = 0; slot < kSlipSlots; ++slot) {
    const SlipRecord& r = table[slot];
    if (!slip_in_use(r)) continue;
    if (!any) {
      std::printf("  %-4s %5s  %-20s %-20s %-12s  %s\n", "Slot", "Days", "Requester", "Owner",
                  "File", "Here");
      any = true;
    }
    std::string file = slip_file(r);
    std::string path = find_traffic_file(file);
    FileInfo info;
    bool here = !path.empty() && file_system().stat(path, &info).ok();
    long day = record_day(r);
    std::string age = day < 0 ? "?" : std::to_string(today > day ? today - day : 0);
    std::string size = here ? std::to_string(info.size) + " bytes" : "not here";
    std::printf("  %-4d %5s  %-20s %-20s %-12s  %s\n", slot, age.c_str(),
                shown(slip_requester(r)).c_str(), shown(slip_owner(r)).c_str(),
                shown(file).c_str(), size.c_str());
    if (slips) {
      ++totals->slips;
      if (here) {
        ++totals->waiting;
        bool counted = false;
        for (const std::string& f : totals->counted) counted = counted || same_name(f, path);
        if (!counted) {
          totals->counted.push_back(path);
          totals->bytes += static_cast<long long>(info.size);
        }
      }
    } else {
      ++totals->requests;
    }
    if (day >= 0 && (totals->oldest_day < 0 || day < totals->oldest_day)) {
      totals->oldest_day = day;
      totals->oldest = std::string(slips ? "return slip" : "request") + " " +
                       std::to_string(slot) + ", " + shown(file) + " for " +
                       shown(slip_requester(r)) + " from " + shown(slip_owner(r));
    }
  }
  if (!any) std::printf("  none\n");
  return true;
}

}  // namespace

int Sysop_Report() {
  // Without the configuration this is not the door's directory, and a
  // report of nothing waiting would be untrue.
  std::string dir = current_directory();
  Status config = load_config();
  if (!config.ok()) {
    std::fprintf(stderr, "vnx: %s: run the report in the door's directory\n",
                 config.not_found() ? ("no " + std::string(kConfigFileName) + " in " + dir).c_str()
                                    : config.to_string().c_str());
    return 1;
  }
  int y = 0, m = 0, d = 0;
  today(&y, &m, &d);
  long now = days_from_civil(y, m, d);
  std::printf("Vornix: what waits in %s, %04d-%02d-%02d\n", shown(dir).c_str(), y, m, d);
  Totals t;
  bool read = report_table(kRequestFileName, "Open requests", false, now, &t);
  read = report_table(kSlipFileName, "Return slips", true, now, &t) && read;
  std::printf("\nTotals\n");
  std::printf("  Requests open:  %d\n", t.requests);
  std::printf("  Files waiting:  %d of %d return slip%s", t.waiting, t.slips,
              t.slips == 1 ? "" : "s");
  if (t.slips > t.waiting) std::printf(" (%d not here)", t.slips - t.waiting);
  std::printf("\n  Bytes held:     %lld\n", t.bytes);
  if (t.oldest_day < 0) {
    std::printf("  Oldest:         none\n");
  } else {
    long age = now > t.oldest_day ? now - t.oldest_day : 0;
    std::printf("  Oldest:         %ld day%s, %s\n", age, age == 1 ? "" : "s", t.oldest.c_str());
  }
  if (!read) std::printf("\nA table could not be read: see above.\n");
  std::fflush(stdout);
  return read ? 0 : 1;
}
