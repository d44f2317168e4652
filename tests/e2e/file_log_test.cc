// The file events of the session log: a listing made, a file added, the
// listing killed, a request, the upload that answers it, the download and
// the file's deletion, each one line with the caller, the file, its size
// and the outcome.  The transfer program is a stand-in beside a copy of
// vnx, so that a transfer can be made to succeed or fail on demand.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <cstring>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/vnx_session.h"
#include "tests/support/ansi.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using support::Caller;
using support::TempDir;

// vnx beside a dsz that receives 1000 bytes into the file it is given and
// "sends" by doing nothing; with FAIL set it fails at once, with FAIL=say
// giving its reason where the door asks for it.
struct StandInDsz {
  StandInDsz() {
    support::copy_program("vnx", bin.path());
    support::write_file(bin.file("dsz"),
                        "#!/bin/sh\n"
                        "[ \"$FAIL\" = say ] && echo 'the caller cancelled' > \"$VNX_DSZ_REASON\"\n"
                        "[ -n \"$FAIL\" ] && exit 1\n"
                        "case \"$3\" in r*|R*) head -c 1000 /dev/zero > \"$4\" ;; esac\n"
                        "exit 0\n");
    chmod(bin.file("dsz").c_str(), 0755);
  }
  TempDir bin;
};

using Steps = std::vector<std::pair<std::string, std::string>>;

// One plain-text caller on standard input and output, logging to vnx.log
// in the door's directory.
class Visit {
 public:
  Visit(e2e_test::Board& board, const StandInDsz& dsz, const std::string& caller,
        std::vector<std::string> env = {}) {
    std::string node = board.file("node" + std::to_string(++board.nodes));
    mkdir(node.c_str(), 0755);
    support::write_file(node + "/DOOR32.SYS", support::door32(0, -1, caller, 60, 0, board.nodes));
    support::Options o;
    o.link = support::Link::kStdio;
    env.push_back("VNX_CONSOLE_DIR=" + board.file("consoles"));
    o.env = env;
    caller_ = std::make_unique<Caller>(dsz.bin.file("vnx"),
                                       std::vector<std::string>{node, "-log", "vnx.log"},
                                       board.dir.path(), o);
  }
  // Waits for `text`, then sends `keys`.
  void at(const std::string& text, const std::string& keys) {
    ASSERT_TRUE(caller_->expect(text)) << text << "\n" << support::strip_ansi(caller_->output());
    caller_->send(keys);
  }
  // Each step in turn: the text to wait for, the keys to send then.
  void walk(const Steps& steps) {
    for (const auto& step : steps) {
      at(step.first, step.second);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  int wait_exit() { return caller_->wait_exit(); }

 private:
  std::unique_ptr<Caller> caller_;
};

// The file events of the log, stamps taken off, the seconds a transfer
// took shown as S.
std::vector<std::string> file_events(const std::string& log) {
  static const std::regex kStamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Kelvane v1\.00 node \d+: )");
  static const std::regex kSeconds(R"( seconds=\d+)");
  std::vector<std::string> events;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(line, m, kStamp)) << line;
    std::string text = m.suffix();
    if (text.compare(0, 5, "file ") == 0) {
      events.push_back(std::regex_replace(text, kSeconds, " seconds=S"));
    }
  }
  return events;
}

TEST(FileLog, EachFileEventIsOneLineWithCallerFileSizeAndOutcome) {
  e2e_test::Board board;
  support::write_file(board.file("VNX.DAT"), support::owner_directory({"Bob Owner"}));
  StandInDsz dsz;

  // Jane becomes an owner, adds a file, kills her list, requests a file.
  Visit jane(board, dsz, "Jane Caller");
  jane.walk({{"Press Any Key To Continue", " "}, {"have been filled...", " "},
             {"Command:", "c"}, {"create a listing (Y/n):", "y"},
             {"Command:", "e"}, {"Add Some? (Y/n):", "y"},
             {"(Q)uit ->", "a"}, {"Enter FileName :", "game.zip\r"},
             {"Approx. Size :", "1234\r"}, {"Line Desc. 1 :", "a game\r"},
             {"Add More? (Y/n):", "n"}, {"Press any key to continue...", " "},
             {"Command:", "e"}, {"(Q)uit ->", "k"},
             {"Press any key to continue...", " "}, {"Command:", "r"},
             {"(L)ist (Q)uit :", "l"}, {"to request from? ", "1\r"},
             {"(Y/n):", "n"}, {"Enter File To Request:", "tools.zip\r"},
             {"No File Match's Found For [ TOOLS.ZIP ]", " "}, {"Request Another? (Y/n):", "n"},
             {"Press any key to continue...", " "}, {"Command:", "g"}});
  EXPECT_EQ(jane.wait_exit(), 10);
  // Bob uploads it.
  Visit bob(board, dsz, "Bob Owner");
  bob.walk({{"Press Any Key To Continue", " "}, {"(S)kip Slips (C)ontinue :", "c"},
            {"have been filled...", " "}, {"Command:", "f"},
            {"Files (Time", "u"}, {"(U)pload (C)ontinue :", "u"},
            {"Enter Protocol:", "z"}, {"Creating completed request slip of [TOOLS.ZIP]", ""},
            {"Press any key to continue...", " "}, {"Command:", "g"}});
  EXPECT_EQ(bob.wait_exit(), 10);
  // Jane fetches it, and the door deletes it.
  Visit again(board, dsz, "Jane Caller");
  again.walk({{"Press Any Key To Continue", " "}, {"(D)ownload (C)ontinue :", "d"},
              {"Enter Protocol:", "y"}, {"Termination of file completed...", ""},
              {"Search Completed...", " "}, {"Command:", "g"}});
  EXPECT_EQ(again.wait_exit(), 10);
  EXPECT_FALSE(support::file_exists(board.file("TOOLS.ZIP")));

  const std::vector<std::string> expected = {
      R"(file listing-created caller="Jane Caller" file=LIST2\.LST outcome=ok)",
      R"(file added caller="Jane Caller" file=GAME\.ZIP list=LIST2\.LST bytes=1234 outcome=ok)",
      R"(file listing-killed caller="Jane Caller" file=LIST2\.LST bytes=[1-9]\d* outcome=ok)",
      R"(file request caller="Jane Caller" file=TOOLS\.ZIP owner="Bob Owner" outcome=ok)",
      R"(file upload caller="Bob Owner" file=TOOLS\.ZIP for="Jane Caller" protocol=ZModem )"
      R"(bytes=1000 seconds=S outcome=ok)",
      R"(file download caller="Jane Caller" file=TOOLS\.ZIP protocol=YModem bytes=1000 )"
      R"(seconds=S outcome=ok)",
      R"(file deleted caller="Jane Caller" file=TOOLS\.ZIP bytes=1000 outcome=ok )"
      R"(reason="its last download")",
  };
  std::string log = support::read_file(board.file("vnx.log"));
  std::vector<std::string> events = file_events(log);
  ASSERT_EQ(events.size(), expected.size()) << log;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(std::regex_match(events[i], std::regex(expected[i])))
        << events[i] << "\n  expected " << expected[i];
  }
}

// A transfer that fails, an upload declined at the protocol choice, and a
// download kept for another requester each say so.
TEST(FileLog, FailedAndDeclinedTransfersGiveTheirOutcome) {
  e2e_test::Board board;
  StandInDsz dsz;
  struct Case {
    const char* name;
    std::string requests;             // REQUESTS.DAT for Bob, or none
    std::string slips;                // SLIPS.DAT for Jane, or none
    std::vector<std::string> env;
    const char* caller;
    Steps walk;
    const char* event;
  };
  // Slips dated today, as the door writes them.
  auto slip = [](const char* requester, const char* owner, const char* file) {
    return support::slip(requester, owner, file, 2026, 12, 22);
  };
  auto table = support::slip_table;
  const Steps to_upload = {
      {"Press Any Key To Continue", " "}, {"(S)kip Slips (C)ontinue :", "c"},
      {"have been filled...", " "},      {"Command:", "f"},
      {"Files (Time", "u"},              {"(U)pload (C)ontinue :", "u"}};
  auto with = [](Steps walk, const Steps& more) {
    walk.insert(walk.end(), more.begin(), more.end());
    return walk;
  };
  const Case cases[] = {
      {"upload fails",
       table({slip("Jane Caller", "Bob Owner", "OTHER.ZIP")}),
       "",
       {"FAIL=say"},
       "Bob Owner",
       with(to_upload, {{"Enter Protocol:", "x"}, {"was not completed", ""}}),
       R"(file upload caller="Bob Owner" file=OTHER\.ZIP for="Jane Caller" protocol=XModem )"
       R"(seconds=S outcome=failed reason="the caller cancelled")"},
      {"upload declined",
       table({slip("Jane Caller", "Bob Owner", "OTHER.ZIP")}),
       "",
       {},
       "Bob Owner",
       with(to_upload, {{"Enter Protocol:", "a"}, {"VNX (Time", ""}}),
       R"(file upload caller="Bob Owner" file=OTHER\.ZIP for="Jane Caller" outcome=declined )"
       R"(reason="at the protocol choice")"},
      {"download fails",
       "",
       table({slip("Jane Caller", "Bob Owner", "KEPT.ZIP")}),
       {"FAIL=1"},
       "Jane Caller",
       {{"Press Any Key To Continue", " "},
        {"(D)ownload (C)ontinue :", "d"},
        {"Enter Protocol:", "z"},
        {"was not completed", ""}},
       R"(file download caller="Jane Caller" file=KEPT\.ZIP protocol=ZModem bytes=4 )"
       R"(seconds=S outcome=failed reason="the transfer did not complete")"},
      {"download kept for another slip",
       "",
       table({slip("Jane Caller", "Bob Owner", "KEPT.ZIP"),
              slip("Carol", "Bob Owner", "KEPT.ZIP")}),
       {},
       "Jane Caller",
       {{"Press Any Key To Continue", " "},
        {"(D)ownload (C)ontinue :", "d"},
        {"Enter Protocol:", "z"},
        {"another return slip still names it", ""}},
       R"(file deleted caller="Jane Caller" file=KEPT\.ZIP bytes=4 outcome=kept )"
       R"(reason="another return slip names it")"},
  };
  for (const Case& c : cases) {
    unlink(board.file("vnx.log").c_str());
    unlink(board.file("REQUESTS.DAT").c_str());
    unlink(board.file("SLIPS.DAT").c_str());
    if (!c.requests.empty()) support::write_file(board.file("REQUESTS.DAT"), c.requests);
    if (!c.slips.empty()) support::write_file(board.file("SLIPS.DAT"), c.slips);
    support::write_file(board.file("KEPT.ZIP"), "data");
    Visit(board, dsz, c.caller, c.env).walk(c.walk);  // then the caller hangs up
    std::vector<std::string> events = file_events(support::read_file(board.file("vnx.log")));
    ASSERT_FALSE(events.empty()) << c.name;
    EXPECT_TRUE(std::regex_match(events.back(), std::regex(c.event)))
        << c.name << "\n  " << events.back() << "\n  expected " << c.event;
  }
}

}  // namespace
