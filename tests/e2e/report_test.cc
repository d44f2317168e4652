// The sysop's report, `vnx -report` run in the door's directory as cron
// would run it: each open record with its age, names and file, and the
// totals, against tables built here; and that it changes nothing.

#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "tests/e2e/node.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using support::slip;
using support::slip_table;

// A slip dated `days` before today (local time, as the door dates them).
SlipRecord aged(const char* requester, const char* owner, const char* file, int days) {
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  tm.tm_mday -= days;
  tm.tm_hour = 12;  // clear of a change of summer time
  mktime(&tm);
  return slip(requester, owner, file, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// The report's line that names `text`, or "" when none does.
std::string line_with(const std::string& report, const std::string& text) {
  std::size_t at = report.find(text);
  if (at == std::string::npos) return "";
  std::size_t start = report.rfind('\n', at) + 1;
  return report.substr(start, report.find('\n', at) - start);
}

TEST(SysopReport, ListsEveryOpenRecordAndTotalsThem) {
  SlipRecord undated = slip("Kim", "Bob", "NODATE.ZIP", 0, 0, 0);
  const struct {
    const char* name;
    std::vector<SlipRecord> requests, slips;
    std::vector<std::pair<std::string, std::size_t>> here;  // files and their sizes
    const char* slips_file;  // SLIPS.DAT's bytes instead, when not null
    int status;
    std::vector<std::string> lines;  // each the whole of one line of the report
    std::vector<std::pair<std::string, std::vector<std::string>>> rows;  // a file's row holds
  } cases[] = {
      {"requests and return slips",
       {aged("Jane Caller", "Bob", "WANTED.ZIP", 3), aged("Tom", "Ann", "TOOLS.ZIP", 0), undated},
       {aged("JANE CALLER", "Bob", "TOOLS.ZIP", 12), aged("TOM", "Bob", "tools.zip", 2),
        aged("ANN", "Tom", "GAME.ARJ", 40), aged("KIM", "Ann", "GONE.ZIP", 1)},
       {{"TOOLS.ZIP", 1000}, {"GAME.ARJ", 234}},
       nullptr,
       0,
       {"  Requests open:  3", "  Files waiting:  3 of 4 return slips (1 not here)",
        "  Bytes held:     1234", "  Oldest:         40 days, return slip 2, GAME.ARJ for ANN from Tom"},
       {{"WANTED.ZIP", {"Jane Caller", "Bob", " 3 ", "not here"}},
        {"NODATE.ZIP", {" ? ", "Kim"}},
        {"GAME.ARJ", {" 40 ", "ANN", "Tom", "234 bytes"}},
        {"GONE.ZIP", {" 1 ", "KIM", "not here"}}}},
      {"no tables",
       {},
       {},
       {},
       nullptr,
       0,
       {"  none: there is no REQUESTS.DAT", "  none: there is no SLIPS.DAT", "  Requests open:  0",
        "  Files waiting:  0 of 0 return slips", "  Bytes held:     0", "  Oldest:         none"},
       {}},
      {"a damaged SLIPS.DAT: the requests are still reported",
       {aged("Jane Caller", "Bob", "WANTED.ZIP", 1)},
       {},
       {},
       "ten bytes.",
       1,
       {"  not read: SLIPS.DAT: 10 bytes, not a whole table of 4550", "  Requests open:  1",
        "  Oldest:         1 day, request 0, WANTED.ZIP for Jane Caller from Bob"},
       {{"WANTED.ZIP", {"Jane Caller", " 1 "}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Node node;
    if (!c.requests.empty()) node.drop("REQUESTS.DAT", slip_table(c.requests));
    if (!c.slips.empty()) node.drop("SLIPS.DAT", slip_table(c.slips));
    if (c.slips_file != nullptr) node.drop("SLIPS.DAT", c.slips_file);
    for (const auto& [file, size] : c.here) node.drop(file, std::string(size, 'x'));
    std::vector<std::string> names = support::names_in(node.dir.path());
    std::string requests = support::read_file(node.dir.file("REQUESTS.DAT"));
    std::string slips = support::read_file(node.dir.file("SLIPS.DAT"));

    std::string report;
    int status =
        support::run_piped(support::program("vnx"), {"-report"}, node.dir.path(), "", &report);
    EXPECT_EQ(status, c.status) << report;
    for (const std::string& line : c.lines) {
      EXPECT_EQ(line_with(report, line), line) << report;
    }
    for (const auto& [file, parts] : c.rows) {
      std::string row = line_with(report, file);
      for (const std::string& part : parts) EXPECT_NE(row.find(part), std::string::npos) << row;
    }
    // Read-only: every file as it was, no lock or temporary file made.
    EXPECT_EQ(support::names_in(node.dir.path()), names);
    EXPECT_EQ(support::read_file(node.dir.file("REQUESTS.DAT")), requests);
    EXPECT_EQ(support::read_file(node.dir.file("SLIPS.DAT")), slips);
  }
}

TEST(SysopReport, OutsideTheDoorsDirectoryItSaysSoRatherThanReportNothingWaiting) {
  support::TempDir elsewhere;
  std::string out;
  EXPECT_EQ(support::run_piped(support::program("vnx"), {"-report"}, elsewhere.path(), "", &out), 1);
  EXPECT_EQ(out, "vnx: no VNXCFG.DAT in " + elsewhere.path() +
                     ": run the report in the door's directory\n");
}

TEST(SysopReport, ACallersNameCannotDriveTheSysopsTerminal) {
  e2e::Node node;
  node.drop("REQUESTS.DAT", slip_table({slip("Eve\x1b]0;owned\x07", "Bob", "A.ZIP")}));
  std::string report;
  EXPECT_EQ(support::run_piped(support::program("vnx"), {"-report"}, node.dir.path(), "", &report),
            0);
  EXPECT_EQ(report.find('\x1b'), std::string::npos);
  EXPECT_NE(report.find("Eve.]0;owned."), std::string::npos) << report;
}

}  // namespace
