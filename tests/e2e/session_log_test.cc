// The session log the sysop asks for with -log: a timestamped line for
// each event, in the door's words, never a secret or the caller's typing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using support::Caller;
using support::Link;
using support::Options;
using support::TempDir;

// Splits at each newline and drops it, so a final newline adds no empty entry, while an empty log
// gives an empty vector.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The events' texts as the log holds them, without their stamps.
std::vector<std::string> events(const std::string& log) {
  // Static, so the pattern is compiled once for all calls. Its single group takes the text after
  // the node number, and `.+` refuses a stamp with nothing behind it.
  static const std::regex kLine(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Kelvane v1\.00 node \d+: (.+)$)");
  std::vector<std::string> texts;
  for (const std::string& line : lines_of(log)) {
    std::smatch m;
    // EXPECT rather than ASSERT, as a fatal assertion cannot be used in a function that returns a
    // value. A line that fails to match leaves `m` empty, hence the size check before `m[1]` is
    // read.
    EXPECT_TRUE(std::regex_match(line, m, kLine)) << "stamped: " << line;
    // Size 2 is the whole match plus the one group. The 13 characters of "Sysop console" mark the
    // line that names a socket path, which differs with each temporary directory, so it is left
    // out here and checked in the second test.
    if (m.size() == 2 && m[1].str().compare(0, 13, "Sysop console") != 0) {
      texts.push_back(m[1].str());
    }
  }
  return texts;
}

// A DOOR.SYS that carries a password and `seconds` left.
std::string door_sys(int seconds) {
  // Minutes are derived by whole division: 3600 seconds gives 60, and 2 seconds gives 0.
  std::string s = "COM0:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nN\r\nY\r\nY\r\nJane Caller\r\n";
  s += "Town\r\n555-0100\r\n555-0101\r\nHUNTER2PASSWORD\r\n100\r\n5\r\n01/01/26\r\n";
  s += std::to_string(seconds) + "\r\n" + std::to_string(seconds / 60) + "\r\nGR\r\n24\r\n";
  return s;
}

struct LogCase {
  const char* name;
  int seconds;                       // time left
  std::vector<std::string> args;     // beyond the drop file and -log
  // An empty action leaves the door waiting until its own time or idle limit ends it.
  std::function<void(Caller&)> act;  // what happens at the first prompt
  int errorlevel;
  std::vector<std::string> texts;    // the log, stamps aside
};

TEST(SessionLog, EveryWayOutIsLoggedInTheDoorsWords) {
  // The idle case keeps 3600 seconds so that the time limit cannot come first. A dropped link and
  // SIGHUP must give the same texts and errorlevel.
  const LogCase cases[] = {
      {"back to the BBS", 3600, {}, [](Caller& c) { c.send("k"); c.send("xwqzjk"); c.send("G"); }, 10,
       {"Jane Caller Entering Vornix v1.00", "Exiting Vornix v1.00", "Exit with errorlevel 10"}},
      {"carrier lost", 3600, {}, [](Caller& c) { c.hang_up(); }, 1,
       {"Jane Caller Entering Vornix v1.00", "Carrier lost, exiting VNX.", "Exiting Vornix v1.00",
        "Exit with errorlevel 1"}},
      {"hang-up signal", 3600, {}, [](Caller& c) { kill(c.pid(), SIGHUP); }, 1,
       {"Jane Caller Entering Vornix v1.00", "Carrier lost, exiting VNX.", "Exiting Vornix v1.00",
        "Exit with errorlevel 1"}},
      {"time used up", 2, {}, [](Caller&) {}, 3,
       {"Jane Caller Entering Vornix v1.00", "User time expired, exiting VNX.",
        "Exiting Vornix v1.00", "Exit with errorlevel 3"}},
      {"inactivity", 3600, {"-idle", "1"}, [](Caller&) {}, 4,
       {"Jane Caller Entering Vornix v1.00", "User keyboard inactivity, exiting VNX.",
        "Exiting Vornix v1.00", "Exit with errorlevel 4"}},
  };
  for (const LogCase& c : cases) {
    // A fresh directory for each case, so the log holds the events of one run only.
    TempDir dir;
    support::write_file(dir.file("VNXCFG.DAT"), support::default_config());
    support::write_file(dir.file("DOOR.SYS"), door_sys(c.seconds));
    std::vector<std::string> args = {dir.path(), "-log", "session.log"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Options o;
    o.link = Link::kStdio;
    o.env = {"VNX_CONSOLE_DIR=" + dir.file("consoles")};
    Caller door(support::program("vnx"), args, dir.path(), o);
    ASSERT_TRUE(door.expect("Press Any Key")) << c.name;
    c.act(door);
    // The exit is awaited before the log is read, since the last expected text reports the
    // errorlevel.
    EXPECT_EQ(door.wait_exit(15000), c.errorlevel) << c.name;
    std::string log = support::read_file(dir.file("session.log"));
    EXPECT_EQ(events(log), c.texts) << c.name << "\n" << log;
    // Searches the raw log, so the console line that events() skips is covered too.
    EXPECT_EQ(log.find("HUNTER2"), std::string::npos) << "no password: " << c.name;
    EXPECT_EQ(log.find("xwqzjk"), std::string::npos) << "no typing: " << c.name;
  }
}

TEST(SessionLog, ConsoleSocketIsNamedAndAnUnwritableLogHarmsNothing) {
  TempDir dir;
  support::write_file(dir.file("VNXCFG.DAT"), support::default_config());
  support::write_file(dir.file("DOOR.SYS"), door_sys(3600));
  Options o;
  o.link = Link::kStdio;
  o.env = {"VNX_CONSOLE_DIR=" + dir.file("consoles")};
  {
    Caller door(support::program("vnx"), {dir.path(), "-log", "session.log"}, dir.path(), o);
    ASSERT_TRUE(door.expect("Press Any Key"));
    door.send("k G");
    EXPECT_EQ(door.wait_exit(), 10);
    EXPECT_NE(support::read_file(dir.file("session.log"))
                  .find("Sysop console on " + dir.file("consoles") + "/node1.sock"),
              std::string::npos);
  }
  // A log path whose second character is o is the option's value, not a
  // reserved option.
  Caller door(support::program("vnx"), {dir.path(), "-log", "/onexistent/dir/session.log"},
              dir.path(), o);
  // Reaching the prompt and leaving with 10, as in the run above, is the whole check here; no log
  // is read.
  ASSERT_TRUE(door.expect("Press Any Key"));
  door.send("k G");
  EXPECT_EQ(door.wait_exit(), 10);
}

}  // namespace
