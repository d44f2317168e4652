// Faults around a whole session of the real door: the caller dropping the
// line at every prompt (and halfway through typing), the door killed with
// kill -9 while it adds files, line noise at every prompt and in floods,
// and hostile names and texts.  After each: the errorlevel, data files
// that are whole (each table its exact size and shape, each list file its
// header and whole records), and no process left behind.

#include <dirent.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/records.h"
#include "tests/e2e/vnx_session.h"
#include "tests/support/ansi.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using e2e_test::Board;
using e2e_test::Session;
using e2e_test::SessionOptions;

// One step of a scripted session: wait for the prompt, then type.
struct Step {
  const char* prompt;
  const char* keys;
};

// A caller's whole visit to a board where Bob Owner has a list, has asked
// her for a file and has answered one of her requests: the log-in scans,
// a listing created and a file added, lists viewed, an owner searched, a
// file requested, her slips, the file menu (requests checked, an upload
// begun and aborted), help, information, pausing, and back to the BBS.
const std::vector<Step>& full_session() {
  static const std::vector<Step> kSteps = {
      {"Press Any Key To Continue", " "},
      {"kip Slips", "c"},
      {"(D)ownload (C)ontinue :", "c"},
      {"Press any key to continue...", " "},
      {"VNX (Time", "c"},
      {"create a listing (Y/n):", "y"},
      {"VNX (Time", "e"},
      {"Add Some? (Y/n):", "y"},
      {"(Q)uit ->", "a"},
      {"Enter FileName :", "readme.txt\r"},
      {"Approx. Size :", "1200\r"},
      {"1 Line Desc. 1 :", "A text file for everyone\r"},
      {"Add More? (Y/n):", "n"},
      {"Press any key to continue...", " "},
      {"VNX (Time", "v"},
      {"Which List (1-15):", "2\r"},
      {"Press any key to continue...", " "},
      {"VNX (Time", "s"},
      {"Enter User Name/Handle :", "bob owner\r"},
      {"View Users Listing? (Y/", "n"},
      {"VNX (Time", "r"},
      {"option (L)ist (Q)uit :", "l"},
      {"to request from? ", "1\r"},
      {"(Y/n):", "y"},
      {"Enter File To Request:", "game.zip\r"},
      {"No File Match's Found For [ GAME.ZIP ]", " "},
      {"Request Another? (Y/n):", "n"},
      {"Press any key to continue...", " "},
      {"VNX (Time", "y"},
      {"Press any key to continue...", " "},
      {"VNX (Time", "f"},
      {"Files (Time", "c"},
      {"kip Slips", "c"},
      {"Files (Time", "u"},
      {"(U)pload (C)ontinue :", "u"},
      {"Enter Protocol:", "a"},
      {"VNX (Time", "h"},
      {"Enter Help Topic :", "l"},
      {"Press any key to continue...", " "},
      {"Enter Help Topic :", "q"},
      {"VNX (Time", "i"},
      {"Press Any Key To Continue.", " "},
      {"VNX (Time", "t"},
      {"VNX (Time", "g"},
  };
  return kSteps;
}

std::string slip(const char* requester, const char* owner, const char* file) {
  return support::slip_table({support::slip(requester, owner, file)});
}

// The board of the full session.
void seed_board(const Board& board) {
  support::write_file(board.file("VNX.DAT"), support::owner_directory({"Bob Owner"}));
  support::write_file(board.file("LIST1.LST"),
                      support::list_header("Bob Owner") +
                          support::list_record("GAME.ZIP", "300", "A game of Bob's") +
                          support::list_record("NOTES.TXT", "12", "Notes"));
  support::write_file(board.file("REQUESTS.DAT"), slip("Bob Owner", "Jane Caller", "JANE.TXT"));
  support::write_file(board.file("SLIPS.DAT"), slip("Jane Caller", "Bob Owner", "BOB.ZIP"));
  support::write_file(board.file("BOB.ZIP"), "the file Bob uploaded for Jane");
}

// A caller on a node of the board, from the start-up screen on; the
// caller's screen read as text.
class Visit {
 public:
  // A caller on node `node_dir` of a board in `work_dir`.
  Visit(const std::string& work_dir, const std::string& node_dir, const std::string& caller,
        int emulation) {
    support::write_file(node_dir + "/DOOR32.SYS", support::door32(2, 3, caller, 60, emulation));
    line_ = std::make_unique<support::Caller>(
        support::program("vnx"), std::vector<std::string>{node_dir}, work_dir);
  }
  Visit(Board& board, const std::string& caller, int emulation) {
    std::string node = board.file("node" + std::to_string(++board.nodes));
    mkdir(node.c_str(), 0755);
    support::write_file(node + "/DOOR32.SYS",
                        support::door32(2, 3, caller, 60, emulation, board.nodes));
    line_ = std::make_unique<support::Caller>(support::program("vnx"),
                                              std::vector<std::string>{node}, board.dir.path());
  }
  support::Caller& line() { return *line_; }
  void send(const std::string& keys) { line_->send(keys); }
  bool see(const std::string& text, int timeout_ms = 10000) {
    for (int waited = 0;; waited += 5) {
      std::string screen = support::strip_ansi(line_->output());
      std::size_t at = screen.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (waited > timeout_ms || line_->line_closed()) return false;
      line_->drain(5);
    }
  }

 private:
  std::unique_ptr<support::Caller> line_;
  std::size_t seen_ = 0;
};

using support::names_in;

// Makes this process the reaper of orphans, so that a program a door left
// running becomes a child of the test, where it can be seen.
void adopt_orphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

// The processes a door left behind: children of the test (orphans come to
// it) still running a moment after the door ended.  Kills and reaps them.
int leftover_processes() {
  for (int tries = 0; tries < 50; ++tries) {
    int status;
    pid_t p = waitpid(-1, &status, WNOHANG);
    if (p < 0) return 0;  // no children at all
    if (p == 0) usleep(10000);  // one may still be on its way out
  }
  int left = 0;
  pid_t me = getpid();
  for (const std::string& n : names_in("/proc")) {
    if (n.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = support::read_file("/proc/" + n + "/stat");
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
    if (ppid != me) continue;
    ++left;
    pid_t pid = static_cast<pid_t>(std::stol(n));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return left;
}

// Every data file of the board is whole: VNX.DAT and the slip tables at
// their exact sizes with used entries in their slots, each list file its
// header and whole records; and, unless a writer was killed, no temporary
// of an unfinished write (a kill -9 leaves its hidden temporary behind).
void expect_whole_files(const std::string& dir, bool killed = false) {
  std::string vnx = support::read_file(dir + "/VNX.DAT");
  if (support::file_exists(dir + "/VNX.DAT")) {
    ASSERT_EQ(vnx.size(), kOwnerDirectoryFileSize);
    for (int slot = 0; slot < kOwnerSlots; ++slot) {
      OwnerEntry e = support::owner_entry(vnx, slot);
      if (e.Name[0] == '\0') continue;
      EXPECT_EQ(e.ListNumber.get(), slot + 1);
      EXPECT_STREQ(e.ListFile, UFiles[slot]);
      std::string list = support::read_file(dir + "/" + UFiles[slot]);
      if (!support::file_exists(dir + "/" + UFiles[slot])) continue;
      std::string head = support::list_header(support::owner_name(vnx, slot));
      ASSERT_EQ(list.compare(0, head.size(), head), 0) << UFiles[slot];
      EXPECT_EQ((list.size() - head.size()) % 73, 0u) << UFiles[slot] << " holds part of a record";
      for (std::size_t at = head.size(); at < list.size(); at += 73) {
        EXPECT_EQ(list.compare(at, 3, "\r\n\r"), 0) << UFiles[slot] << " at " << at;
      }
    }
  }
  for (const char* table : {kRequestFileName, kSlipFileName}) {
    if (support::file_exists(dir + "/" + table)) {
      EXPECT_EQ(support::read_file(dir + "/" + table).size(), kSlipFileSize) << table;
    }
  }
  // A table write's temporary is ".NAME.XXXXXX" beside NAME.
  std::vector<std::string> data_files = {kOwnerDirectoryFileName, kRequestFileName, kSlipFileName};
  for (const char* list : UFiles) data_files.push_back(list);
  for (const std::string& n : names_in(dir)) {
    if (killed) break;
    for (const std::string& f : data_files) {
      bool temporary = n.rfind("." + f + ".", 0) == 0 && n != "." + f + ".lock";
      EXPECT_FALSE(temporary) << "an unfinished write left " << n;
    }
  }
}

// Runs the steps before `stop`, then waits for the prompt of step `stop`.
bool run_until(Visit& v, std::size_t stop) {
  const std::vector<Step>& steps = full_session();
  for (std::size_t i = 0; i <= stop && i < steps.size(); ++i) {
    if (!v.see(steps[i].prompt)) {
      ADD_FAILURE() << "no prompt \"" << steps[i].prompt << "\" at step " << i << ":\n"
                    << support::strip_ansi(v.line().output());
      return false;
    }
    if (i < stop) v.send(steps[i].keys);
  }
  return true;
}

// What the board holds after the whole visit.
void expect_visit_done(const Board& board) {
  EXPECT_EQ(support::read_file(board.file("LIST2.LST")),
            support::list_header("Jane Caller") +
                support::list_record("README.TXT", "1200", "A text file for everyone"));
  std::string requests = support::read_file(board.file("REQUESTS.DAT"));
  ASSERT_EQ(requests.size(), kSlipFileSize);
  EXPECT_EQ(requests[0], '\0') << "the aborted upload removed Bob's request";
  EXPECT_EQ(requests.substr(sizeof(SlipRecord), 11), "Jane Caller") << "her request in slot 1";
  EXPECT_EQ(support::read_file(board.file("SLIPS.DAT")),
            slip("Jane Caller", "Bob Owner", "BOB.ZIP"));
}

class SessionFaults : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { adopt_orphans(); }
};

INSTANTIATE_TEST_SUITE_P(BothStyles, SessionFaults, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param ? std::string("Colour") : std::string("Plain");
                         });

TEST_P(SessionFaults, TheWholeScriptRunsToTheEnd) {
  Board board;
  seed_board(board);
  Visit v(board, "Jane Caller", GetParam());
  ASSERT_TRUE(run_until(v, full_session().size() - 1));
  v.send(full_session().back().keys);
  EXPECT_EQ(v.line().wait_exit(), 10);
  expect_whole_files(board.dir.path());
  expect_visit_done(board);
  EXPECT_EQ(leftover_processes(), 0);
}

// The caller hangs up at each prompt in turn, and, where the prompt takes
// a line, halfway through typing it: errorlevel 1 every time, the files
// whole, nothing left running.
TEST_P(SessionFaults, TheCallerDropsTheLineAtEveryPrompt) {
  const std::vector<Step>& steps = full_session();
  for (std::size_t stop = 0; stop < steps.size(); ++stop) {
    for (bool halfway : {false, true}) {
      std::string keys = steps[stop].keys;
      if (halfway && (keys.size() < 3 || keys.back() != '\r')) continue;
      SCOPED_TRACE("step " + std::to_string(stop) + (halfway ? ", halfway through" : ""));
      Board board;
      seed_board(board);
      Visit v(board, "Jane Caller", GetParam());
      ASSERT_TRUE(run_until(v, stop));
      if (halfway) {
        v.send(keys.substr(0, keys.size() / 2));
        v.line().drain(20);
      }
      v.line().hang_up();
      EXPECT_EQ(v.line().wait_exit(), 1);
      expect_whole_files(board.dir.path());
      EXPECT_EQ(leftover_processes(), 0);
    }
  }
}

// The caller hangs up while a transfer runs, in either direction: the
// door ends with errorlevel 1, the transfer program and lrzsz under it are
// gone with it, and the slip, the request and the file are all kept.
TEST_P(SessionFaults, TheCallerDropsTheLineInTheMiddleOfATransfer) {
  if (!support::file_exists(support::program("dsz"))) GTEST_SKIP() << "dsz is not built";
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"download", {{"Press Any Key To Continue", " "}, {"kip Slips", "c"},
                    {"(D)ownload (C)ontinue :", "d"}, {"Enter Protocol:", "z"}}},
      {"upload", {{"Press Any Key To Continue", " "}, {"kip Slips", "c"},
                  {"(D)ownload (C)ontinue :", "c"}, {"Press any key to continue...", " "},
                  {"VNX (Time", "f"}, {"Files (Time", "u"}, {"(U)pload (C)ontinue :", "u"},
                  {"Enter Protocol:", "z"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    seed_board(board);
    std::string big(4u << 20, 'b');
    support::write_file(board.file("BOB.ZIP"), big);
    Visit v(board, "Jane Caller", GetParam());
    for (const Step& step : c.steps) {
      ASSERT_TRUE(v.see(step.prompt)) << step.prompt;
      v.send(step.keys);
    }
    ASSERT_TRUE(v.see("to abort"));
    v.line().drain(200);  // the transfer program is talking to nobody
    v.line().hang_up();
    EXPECT_EQ(v.line().wait_exit(30000), 1);
    EXPECT_EQ(leftover_processes(), 0);
    expect_whole_files(board.dir.path());
    EXPECT_EQ(support::read_file(board.file("SLIPS.DAT")),
              slip("Jane Caller", "Bob Owner", "BOB.ZIP"));
    EXPECT_EQ(support::read_file(board.file("REQUESTS.DAT")),
              slip("Bob Owner", "Jane Caller", "JANE.TXT"));
    EXPECT_TRUE(support::read_file(board.file("BOB.ZIP")) == big);
    EXPECT_FALSE(support::file_exists(board.file("JANE.TXT")));
    // Nor a receive directory of the transfer program.
    for (const std::string& n : names_in(board.dir.path())) {
      struct stat st;
      bool dir = stat(board.file(n).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      EXPECT_FALSE(dir && n[0] == '.' && n != ".vnx-consoles") << "left behind: " << n;
    }
  }
}

// Bytes that are no keys at all, sent before the keys of every step:
// telnet commands and negotiations, cursor and function keys, NUL.  The
// script must run exactly as it does without them.
TEST_P(SessionFaults, TelnetCommandsAndEscapeSequencesAtEveryPromptChangeNothing) {
  const std::string silent =
      std::string("\xFF\xF1", 2) +                  // IAC NOP
      std::string("\xFF\xFD\x01\xFF\xFB\x03", 6) +  // IAC DO ECHO, IAC WILL SGA
      std::string("\xFF\xFA\x18\x00\x41\x4E\x53\x49\xFF\xF0", 10) +  // SB TTYPE IS ANSI SE
      "\x1B[A\x1B[1;5C\x1BOP\x1B[2~" + std::string(1, '\0');
  Board board;
  seed_board(board);
  Visit v(board, "Jane Caller", GetParam());
  const std::vector<Step>& steps = full_session();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    ASSERT_TRUE(v.see(steps[i].prompt)) << "step " << i << ":\n"
                                         << support::strip_ansi(v.line().output());
    v.send(silent);
    v.send(steps[i].keys);
  }
  EXPECT_EQ(v.line().wait_exit(), 10);
  expect_whole_files(board.dir.path());
  expect_visit_done(board);
  EXPECT_EQ(leftover_processes(), 0);
}

// The door killed (kill -9) at random moments while the owner adds files
// as fast as the line takes them, over and over: VNX.DAT and the list file
// are whole after every kill; the count of files never runs ahead of the
// records and falls behind by at most one a kill.
TEST(SessionKills, KilledWhileAddingFilesLeavesWholeFiles) {
  adopt_orphans();
  Board board;
  support::write_file(board.file("VNX.DAT"), support::owner_directory({"Jane Caller"}));
  support::write_file(board.file("LIST1.LST"), support::list_header("Jane Caller"));
  std::mt19937 random(11);
  const int kKills = 100;
  std::string burst = "a";
  for (int i = 0; i < 40; ++i) burst += "FILE" + std::to_string(i) + ".ZIP\r" + "12\r" + "about\ry";
  for (int k = 0; k < kKills; ++k) {
    Session s(board, "Jane Caller");
    ASSERT_TRUE(s.started());
    s.send("e");
    ASSERT_TRUE(s.see("(Q)uit ->"));
    s.send(burst);
    usleep(static_cast<useconds_t>(random() % 15000));
    kill(s.line().pid(), SIGKILL);
    EXPECT_EQ(s.line().wait_exit(), 128 + SIGKILL);
    expect_whole_files(board.dir.path(), true);
    if (HasFatalFailure()) return;
  }
  std::string vnx = support::read_file(board.file("VNX.DAT"));
  std::string list = support::read_file(board.file("LIST1.LST"));
  long records = static_cast<long>((list.size() - support::list_header("Jane Caller").size()) / 73);
  long count = support::owner_entry(vnx, 0).FileCount.get();
  EXPECT_GT(records, 0);
  EXPECT_LE(count, records);
  EXPECT_GE(count, records - kKills);
  EXPECT_EQ(leftover_processes(), 0);
}

// A full disk (a small tmpfs, filled): the door tells the caller what it
// could not write, and every file it had stays exactly as it was.
TEST(SessionDiskFull, TheCallerIsToldAndTheOldFilesStay) {
  adopt_orphans();
  support::TempDir outer;
  std::string disk = outer.file("disk");
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  std::string node = disk + "/node1";
  mkdir(node.c_str(), 0755);
  support::write_file(disk + "/VNXCFG.DAT", support::default_config());
  std::string owners = support::owner_directory({"Bob Owner"});
  support::write_file(disk + "/VNX.DAT", owners);
  std::string requests = slip("Bob Owner", "Someone Else", "JANE.TXT");
  support::write_file(disk + "/REQUESTS.DAT", requests);
  support::write_file(node + "/DOOR32.SYS", support::door32(2, 3, "Jane Caller", 60, 0));
  {
    FILE* filler = std::fopen((disk + "/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
  }
  {
    Visit v(disk, node, "Jane Caller", 0);
    const Step steps[] = {
        {"Press Any Key To Continue", " "},
        {"Press any key to continue...", " "},
        {"VNX (Time", "c"},
        {"create a listing (Y/n):", "y"},
        {"Unable to Access DATA. ERROR!! line [102]", ""},
        {"Press any key to continue...", " "},
        {"VNX (Time", "r"},
        {"option (L)ist (Q)uit :", "l"},
        {"to request from? ", "1\r"},
        {"(Y/n):", "n"},
        {"Enter File To Request:", "game.zip\r"},
        {"Press any key to continue...", " "},
        {"Error: Could not update REQUESTS.DAT, Inform Sysop!!!", ""},
        {"Press any key to continue...", " "},
        {"VNX (Time", "g"},
    };
    for (const Step& step : steps) {
      ASSERT_TRUE(v.see(step.prompt)) << step.prompt << ":\n"
                                      << support::strip_ansi(v.line().output());
      v.send(step.keys);
    }
    EXPECT_EQ(v.line().wait_exit(), 10);
  }
  EXPECT_EQ(support::read_file(disk + "/VNX.DAT"), owners);
  EXPECT_EQ(support::read_file(disk + "/REQUESTS.DAT"), requests);
  expect_whole_files(disk);
  EXPECT_EQ(leftover_processes(), 0);
}

// Floods of noise: random bytes, printable keys, telnet commands, escape
// sequences and line ends, in random chunks, then a hang-up.  The door may
// do whatever the keys ask, but it never crashes, never hangs, and never
// writes outside its working directory.
TEST(SessionNoise, RandomNoiseNeverCrashesHangsOrWritesOutside) {
  adopt_orphans();
  const char* const pieces[] = {"\xFF\xFF", "\xFF\xFA\x18", "\xFF\xF0", "\xFF\xFD\x01",
                                "\x1B[", "\x1B[12;40H", "\x1BO", "\x1B", "\r\n", "\r\0",
                                "\x08\x7F", "%s%n%x", "`bright red`", "@\x01", "\xC4\xE1"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    support::TempDir outer;
    std::string work = outer.file("work");
    std::string node = outer.file("work/node1");
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(node.c_str(), 0755), 0);
    support::write_file(work + "/VNXCFG.DAT", support::default_config());
    if (seed % 2) {
      support::write_file(work + "/VNX.DAT", support::owner_directory({"Noisy Caller", "Bob"}));
      support::write_file(work + "/LIST1.LST", support::list_header("Noisy Caller"));
    }
    support::write_file(node + "/DOOR32.SYS",
                        support::door32(2, 3, "Noisy Caller", 60, static_cast<int>(seed % 2)));
    support::Caller c(support::program("vnx"), {node}, work);
    std::mt19937 random(seed);
    for (int round = 0; round < 30 && !c.line_closed(); ++round) {
      std::string chunk;
      int n = static_cast<int>(random() % 24) + 1;
      for (int i = 0; i < n; ++i) {
        switch (random() % 4) {
          case 0: chunk.push_back(static_cast<char>(random() % 256)); break;
          case 1: chunk.push_back("lvcesrtyhi?fpq0123456789 \r"[random() % 26]); break;
          default: {
            const char* p = pieces[random() % (sizeof pieces / sizeof pieces[0])];
            // "\r\0" is CR NUL: its NUL is part of it.
            chunk.append(p, std::strcmp(p, "\r") == 0 ? 2 : std::strlen(p));
            break;
          }
        }
      }
      c.send(chunk);
      c.drain(3);
    }
    c.hang_up();
    int status = c.wait_exit(10000);
    EXPECT_NE(status, -1) << "the door hung";
    EXPECT_LT(status, 128) << "the door died of signal " << status - 128;
    EXPECT_EQ(names_in(outer.path()), std::vector<std::string>{"work"});
    expect_whole_files(work);
    EXPECT_EQ(leftover_processes(), 0);
  }
}

// Names and texts made to look like formats, colour codes, attribute
// escapes, terminal sequences and CP437 graphics, and a name longer than
// 35 characters: stored and shown as text, cut to their fields, and the
// output stays bounded.
TEST(SessionHostile, HostileNamesAndTextsStayText) {
  adopt_orphans();
  const std::string name = "%s%n%x%p`bright red`@\x01\xC4\xB3\xE1 back`quote and far too long";
  const std::string cut = name.substr(0, 35);
  for (int emulation : {0, 1}) {
    SCOPED_TRACE(emulation ? "colour" : "plain");
    Board board;
    SessionOptions o;
    o.emulation = emulation;
    Session s(board, name, o);
    ASSERT_TRUE(s.started());
    s.send("c");
    ASSERT_TRUE(s.see("Create List (Y/N):"));
    s.send("y");
    ASSERT_TRUE(s.see("Press any key to continue..."));
    s.send(" e");
    ASSERT_TRUE(s.see("Add Some? (Y/n):"));
    s.send("ya");
    ASSERT_TRUE(s.see("Enter FileName :"));
    s.send("%n%s`red`@A\r");
    ASSERT_TRUE(s.see("Approx. Size :"));
    s.send("%d1\r");
    ASSERT_TRUE(s.see("1 Line Desc. 1 :"));
    s.send("%s%s%s%s%n%n`bright blink`@@\x1B[31m\xC4\xC4 ends\r");
    ASSERT_TRUE(s.see("Add More? (Y/n):"));
    s.send("n");
    ASSERT_TRUE(s.see("Press any key to continue..."));
    s.send(" v");
    ASSERT_TRUE(s.see("Which List (1-15):"));
    s.send("1\r");
    ASSERT_TRUE(s.see("Press any key to continue..."));
    s.send(" s");
    ASSERT_TRUE(s.see("Enter User Name/Handle :"));
    s.send("%s%n%x%p`bright red`@\r");
    ASSERT_TRUE(s.see("Press any key to continue..."));
    s.send(" ");
    ASSERT_TRUE(s.see("Command:"));
    EXPECT_EQ(s.leave(), 10);
    expect_whole_files(board.dir.path());

    // Stored whole, cut to the field, never formatted.
    std::string vnx = support::read_file(board.file("VNX.DAT"));
    EXPECT_EQ(support::owner_name(vnx, 0), cut);
    std::string list = support::read_file(board.file("LIST1.LST"));
    EXPECT_EQ(list.compare(0, support::list_header(cut).size(), support::list_header(cut)), 0);
    EXPECT_NE(list.find("%N%S`RED`@A"), std::string::npos);
    // Shown as text: the format-like parts reach the caller as they are.
    std::string screen = support::strip_ansi(s.line().output());
    EXPECT_NE(screen.find("%s%n%x%p"), std::string::npos);
    EXPECT_LT(s.line().output().size(), 64u * 1024);
    EXPECT_EQ(leftover_processes(), 0);
  }
}

}  // namespace
