// The log-on notice, run as each BBS runs a program at a caller's log-on:
// what it tells which caller, that it sends nothing at all when nothing
// waits or anything is wrong, that it reads tables another node is
// writing without waiting for it, and that the caller can end it with a
// key or a hang-up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "tests/e2e/bbs_port.h"
#include "tests/e2e/mystic_node.h"
#include "tests/e2e/node.h"
#include "tests/support/ansi.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

namespace {

using support::Caller;
using support::Link;
using support::Options;
using support::slip;
using support::slip_table;

// Each test lays out a fresh temporary door directory, starts the real vnx program on it with
// -notice, waits for it to end and judges it by exit status, raw line bytes, log and standard
// error. The tables and the drop file have to be in place before the program starts, and the log
// is read only after it has ended. The plain socket case goes through notice(); tests that need a
// pty, a long pause, a broken start or another host's set-up start the program themselves. Most
// tests are tables of cases, with a new directory for each case so that nothing carries over.
const char kCaller[] = "Jane Caller";

// The door's directory as a notice finds it: the configuration, the two
// tables (left out when empty) and the files that are here.
struct Board : e2e::Node {
  // An empty list leaves the file absent instead of writing a table without records, so a test
  // that wants an empty or damaged table has to drop the file itself.
  void tables(const std::vector<SlipRecord>& requests, const std::vector<SlipRecord>& slips) {
    if (!requests.empty()) drop("REQUESTS.DAT", slip_table(requests));
    if (!slips.empty()) drop("SLIPS.DAT", slip_table(slips));
  }
  std::string log() const { return support::read_file(dir.file("vnx.log")); }
};

// Taken once the door has ended. The status is expected to be 0 even when a table is unreadable,
// so it does not tell whether a notice was shown; the bytes and the log do.
struct Seen {
  int status;
  std::string bytes;   // everything the caller's line carried
  std::string screen;  // the same without escape sequences
  std::string err;     // the door's standard error
};

// The notice for `caller` over a socket handed over as descriptor 3.
Seen notice(const Board& board, int emulation = 1, const std::string& caller = kCaller,
            std::vector<std::string> extra = {}) {
  // Type 2 with descriptor 3 is the socket link; the pty tests write 0 and -1 instead. The drop
  // file is written afresh on each call, so whatever DOOR32.SYS a test left there before is
  // replaced.
  board.drop(support::door32(2, 3, caller, 60, emulation));
  std::vector<std::string> args = {board.dir.path(), "-notice", "-log", board.dir.file("vnx.log")};
  args.insert(args.end(), extra.begin(), extra.end());
  Caller door(support::program("vnx"), args, board.dir.path());
  // The wait comes before output() and stderr_text() are read, so an empty result means that
  // nothing was sent and not that the door was still starting.
  int status = door.wait_exit();
  return {status, door.output(), support::strip_ansi(door.output()), door.stderr_text()};
}

// Counts places where the text occurs, not lines: with "\n" a last line without its newline is
// left out, so "a\nb" gives 1. The search moves on by one character, so overlapping matches count
// too.
int lines_in(const std::string& text, const std::string& word) {
  int n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// The raw bytes are used for the colour checks and the stripped screen for the wording, because
// stripping removes the very sequences the colour checks look for.
TEST(LogOnNotice, TellsTheCallerWhatWaitsInTheDoorsOwnColoursOrPlain) {
  const struct {
    const char* name;
    // 0 is a plain caller, 1 ANSI and 2 AVATAR; only 1 may bring escape sequences.
    int emulation;
    // A record is slip(requester, owner, file). Requests are matched on the owner and slips on the
    // requester, both whole and without regard to case: of the owners JANE CALLER, Tom, jane
    // caller and Bob, two are the caller, and a requester called Jane Callers adds nothing.
    std::vector<SlipRecord> requests, slips;
    std::vector<std::string> here;  // files in the door's directory
    // In the ready-files case four slips name the caller, but GONE.ZIP is not in the directory and
    // tools.zip is TOOLS.ZIP again, which leaves TOOLS.ZIP and GAME.ARJ.
    std::vector<std::string> told;  // each shown
    // Fragments are kept short to rule out more: "request" excludes both the singular and the
    // plural wording.
    std::vector<std::string> not_told;
  } cases[] = {
      {"an owner with one request",
       1,
       {slip("Bob", kCaller, "TOOLS.ZIP")},
       {},
       {},
       {"Vornix: 1 request waits for a file you own.", "Open the Vornix door to answer them."},
       {"ready for you"}},
      {"an owner named in other letter cases; other owners' requests not counted",
       0,
       {slip("Bob", "JANE CALLER", "A.ZIP"), slip("Ann", "Tom", "B.ZIP"),
        slip("Tim", "jane caller", "C.ZIP"), slip("Jane Callers", "Bob", "D.ZIP")},
       {},
       {},
       {"Vornix: 2 requests wait for files you own."},
       {"ready for you"}},
      {"a requester with files ready, one slip's file not here, one file asked twice",
       1,
       {},
       {slip("JANE CALLER", "Bob", "TOOLS.ZIP"), slip("JANE CALLER", "Bob", "GONE.ZIP"),
        slip("jane caller", "Ann", "tools.zip"), slip("JANE CALLER", "Ann", "GAME.ARJ"),
        slip("TOM", "Bob", "OTHER.ZIP")},
       {"TOOLS.ZIP", "GAME.ARJ", "OTHER.ZIP"},
       {"Vornix: ready for you to download: TOOLS.ZIP, GAME.ARJ.",
        "Open the Vornix door to fetch them."},
       {"request", "GONE.ZIP", "OTHER.ZIP"}},
      {"an AVATAR caller",
       2,
       {slip("Bob", kCaller, "A.ZIP"), slip("Tim", kCaller, "B.ZIP")},
       {},
       {},
       {" wait for files you own.", "Open the Vornix door to answer them.  Press a key..."},
       {"ready for you"}},
      {"both",
       1,
       {slip("Bob", kCaller, "A.ZIP")},
       {slip("JANE CALLER", "Bob", "TOOLS.ZIP")},
       {"TOOLS.ZIP"},
       {"Vornix: 1 request waits for a file you own.",
        "Vornix: ready for you to download: TOOLS.ZIP.",
        "Open the Vornix door to answer and fetch them.  Press a key..."},
       {}},
      {"more files than a line holds",
       0,
       {},
       {slip(kCaller, "Bob", "FIRST001.ZIP"), slip(kCaller, "Bob", "SECOND02.ZIP"),
        slip(kCaller, "Bob", "THIRD003.ZIP"), slip(kCaller, "Bob", "FOURTH04.ZIP"),
        slip(kCaller, "Bob", "FIFTH005.ZIP")},
       {"FIRST001.ZIP", "SECOND02.ZIP", "THIRD003.ZIP", "FOURTH04.ZIP", "FIFTH005.ZIP"},
       {"download: FIRST001.ZIP, SECOND02.ZIP and 3 more."},
       {"FIFTH005"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.tables(c.requests, c.slips);
    // OTHER.ZIP is put here although it is Tom's, so its absence from the notice comes from the
    // requester's name and not from a missing file.
    for (const std::string& f : c.here) board.drop(f, "the file's bytes");
    // Both tables are read before the door runs, to be compared byte for byte afterwards.
    std::string requests_before = support::read_file(board.dir.file("REQUESTS.DAT"));
    std::string slips_before = support::read_file(board.dir.file("SLIPS.DAT"));
    Seen seen = notice(board, c.emulation);
    EXPECT_EQ(seen.status, 0);
    for (const std::string& t : c.told) EXPECT_NE(seen.screen.find(t), std::string::npos) << t;
    for (const std::string& t : c.not_told) EXPECT_EQ(seen.screen.find(t), std::string::npos) << t;
    // Two or three lines, each within a caller's 80 columns.
    EXPECT_LE(lines_in(seen.screen, "\r\n"), 4) << seen.screen;
    std::size_t from = 0;
    // Measures each line without its CR LF: for "ab\r\ncd\r\n" the first end is 2, the length 2
    // and the next start 4. Text after the last CR LF is not measured.
    for (std::size_t end; (end = seen.screen.find("\r\n", from)) != std::string::npos;
         from = end + 2) {
      // 79 characters pass and 80 fail, since a character in the last column makes many terminals
      // wrap, and the CR LF after it would then leave a blank line.
      EXPECT_LT(end - from, 80u) << seen.screen.substr(from, end - from);
    }
    // Colour for an ANSI caller only, and the caller's colours put back.
    bool escapes = seen.bytes.find('\x1b') != std::string::npos;
    // Checked both ways: an ANSI caller without colour fails just as a plain or AVATAR caller with
    // an escape byte does.
    EXPECT_EQ(escapes, c.emulation == 1) << seen.bytes;
    if (c.emulation == 1) {
      EXPECT_NE(seen.bytes.find("\x1b[0m"), std::string::npos);
    }
    // Nothing written, nothing made: no lock file, no temporary file, no
    // sysop's console.
    EXPECT_EQ(support::read_file(board.dir.file("REQUESTS.DAT")), requests_before);
    EXPECT_EQ(support::read_file(board.dir.file("SLIPS.DAT")), slips_before);
    // The tables' lock files have names such as .REQUESTS.DAT.lock, so a leading dot gives them
    // away; the drop file, the log and the caller's files have none.
    for (const std::string& name : support::names_in(board.dir.path())) {
      EXPECT_NE(name[0], '.') << name;
    }
    EXPECT_EQ(lines_in(board.log(), "Log-on notice for Jane Caller: "), 1) << board.log();
  }
}

// Silence proves something only if there was a reason to speak, so the faulty set-ups with a table
// in them hold a record for this caller that a working start would have announced.
TEST(LogOnNotice, SendsNoByteAtAllWhenNothingWaitsOrAnythingIsWrong) {
  // The lambdas below hold this by reference, so it has to be declared before the cases and
  // outlive them.
  std::string whole = slip_table({slip("Bob", kCaller, "A.ZIP")});
  const struct {
    const char* name;
    // Runs on a new board before notice() adds DOOR32.SYS, so a set-up cannot spoil the drop file
    // this way; broken starts have their own test.
    std::function<void(Board&)> set_up;
    // Each part has to occur somewhere in the log; where a message is given in two parts, the text
    // between them is left unchecked.
    std::vector<std::string> logged;  // in the one line of the log
    bool problem;        // told on standard error too
  } cases[] = {
      {"no tables", [](Board&) {}, {"Log-on notice: nothing waits for Jane Caller"}, false},
      {"only other callers' records",
       [](Board& b) {
         b.tables({slip("Bob", "Tom", "A.ZIP")}, {slip("TOM", "Bob", "B.ZIP")});
         // The file is present, so only the name on the slip keeps the notice quiet.
         b.drop("B.ZIP", "x");
       },
       {"Log-on notice: nothing waits for Jane Caller"}, false},
      {"a short REQUESTS.DAT",
       [&](Board& b) { b.drop("REQUESTS.DAT", whole.substr(0, 4000)); },
       {"Log-on notice not shown: REQUESTS.DAT: 4000 bytes, not a whole table of 4550"}, true},
      {"a long SLIPS.DAT, a good REQUESTS.DAT",
       [&](Board& b) {
         // This table is good and has a request for the caller, yet nothing may be shown: one bad
         // table silences the whole notice, not just its own half.
         b.drop("REQUESTS.DAT", whole);
         // One byte over, 4551 against 4550, is enough to be refused.
         b.drop("SLIPS.DAT", slip_table({slip(kCaller, "Bob", "B.ZIP")}) + "x");
         b.drop("B.ZIP", "x");
       },
       {"Log-on notice not shown: SLIPS.DAT: more than 4550 bytes, not a whole table of 4550"},
       true},
      {"REQUESTS.DAT a directory",
       [](Board& b) { mkdir(b.dir.file("REQUESTS.DAT").c_str(), 0755); },
       {"Log-on notice not shown: ", " REQUESTS.DAT: "}, true},
      {"REQUESTS.DAT a link to a good table",
       [&](Board& b) {
         // The link leads to a table that would be accepted under its own name, so the refusal can
         // only come from its being a link. The target is relative and is resolved from the link's
         // own directory.
         b.drop("elsewhere", whole);
         // A failed ASSERT leaves only this lambda; the failure is recorded and the case still
         // runs on.
         ASSERT_EQ(symlink("elsewhere", b.dir.file("REQUESTS.DAT").c_str()), 0);
       },
       {"Log-on notice not shown: ", " REQUESTS.DAT: "}, true},
      {"no VNXCFG.DAT",
       [&](Board& b) {
         b.drop("REQUESTS.DAT", whole);
         // The Node constructor has already written the default configuration, so it has to be
         // taken away again.
         unlink(b.dir.file("VNXCFG.DAT").c_str());
       },
       {"Log-on notice not shown: VNXCFG.DAT not found"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    c.set_up(board);
    Seen seen = notice(board);
    EXPECT_EQ(seen.status, 0);
    // Compared raw, so a lone colour reset or CR LF fails too, which the stripped screen would
    // hide.
    EXPECT_EQ(seen.bytes, "") << seen.screen;
    EXPECT_EQ(lines_in(board.log(), "\n"), 1) << board.log();
    for (const std::string& part : c.logged) {
      EXPECT_NE(board.log().find(part), std::string::npos) << board.log();
      if (c.problem) {
        EXPECT_NE(seen.err.find(part), std::string::npos) << seen.err;
      }
    }
    if (c.problem) {
      EXPECT_EQ(lines_in(seen.err, "\n"), 1) << seen.err;
    } else {
      EXPECT_EQ(seen.err, "");
    }
  }
}

// A request is waiting in each case, so an empty line is due to the failed start and not to there
// being nothing to tell.
TEST(LogOnNotice, ABrokenStartIsToldToTheSysopAloneNeverOnTheCallersLine) {
  // Standard error is a pipe into the BBS's log (Synchronet) or the
  // caller's own pty (ENiGMA's stdio mode, Mystic).
  const struct {
    const char* name;
    std::vector<std::string> args;  // after the node's directory
    bool drop_file;
    const char* reason;
  } cases[] = {
      {"an option the door does not know", {"-bogus"}, true, "unknown option -bogus"},
      {"a bad value", {"-idle", "abc"}, true, "-idle needs a number of seconds"},
      {"a reserved option", {"-m"}, true, "unknown option -m"},
      {"no drop file", {}, false, "no drop file"},
  };
  for (const auto& c : cases) {
    for (Link link : {Link::kSocket, Link::kPty}) {
      SCOPED_TRACE(std::string(c.name) + (link == Link::kPty ? " on a pty" : " on a socket"));
      Board board;
      board.tables({slip("Bob", kCaller, "A.ZIP")}, {});
      if (c.drop_file) {
        // The drop file has to agree with the link set in the options below: 0 and -1 send the
        // door to its own terminal, 2 and 3 to the inherited socket.
        board.drop(link == Link::kPty ? support::door32(0, -1, kCaller, 60, 1)
                                      : support::door32(2, 3, kCaller, 60, 1));
      }
      std::vector<std::string> args = {"-notice", board.dir.path()};
      args.insert(args.end(), c.args.begin(), c.args.end());
      // The log option comes after the bad one, yet the reason is expected in that file, so the
      // door has to go on and find -log even once an earlier argument has failed.
      args.insert(args.end(), {"-log", board.dir.file("vnx.log")});
      Options o;
      o.link = link;
      Caller door(support::program("vnx"), args, board.dir.path(), o);
      EXPECT_EQ(door.wait_exit(), 0);
      EXPECT_EQ(door.output(), "");
      std::string log = board.log();
      EXPECT_EQ(lines_in(log, "\n"), 1) << log;
      EXPECT_NE(log.find(c.reason), std::string::npos) << log;
      // On a pty, standard error is the caller's line itself, so the empty output above already
      // covers it; only the socket link has it apart to be read.
      if (link == Link::kSocket) {
        std::string err = door.stderr_text();
        EXPECT_EQ(lines_in(err, "\n"), 1) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(err.find("usage"), std::string::npos) << err;
      }
    }
  }
}

// Replaces `path` with `bytes` as the door's writers do: a whole new file
// renamed into place.
void replace_whole(const std::string& path, const std::string& bytes) {
  // The new file lies beside the old one because rename is atomic only within one file system. The
  // name is fixed, so only one writer at a time may work on a path.
  std::string temp = path + ".new";
  support::write_file(temp, bytes);
  // A reader gets either the old file or the new one; one that has already opened the old file
  // keeps reading that. Writing into the path directly would show it a half-filled table.
  rename(temp.c_str(), path.c_str());
}

TEST(LogOnNotice, ReadsAWholeTableWhileAnotherNodeWritesItAndNeverWaitsForItsLock) {
  Board board;
  std::string one = slip_table({slip("Bob", kCaller, "A.ZIP")});
  std::string three = slip_table({slip("Bob", kCaller, "A.ZIP"), slip("Ann", kCaller, "B.ZIP"),
                                   slip("Tom", kCaller, "C.ZIP")});
  board.drop("REQUESTS.DAT", one);
  // Another node holds both tables' locks for as long as the notices run.
  int locks[2];
  for (int i = 0; i < 2; ++i) {
    std::string lock = board.dir.file(i == 0 ? ".REQUESTS.DAT.lock" : ".SLIPS.DAT.lock");
    locks[i] = open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    // An exclusive lock held through this descriptor makes any other open of the file wait in
    // flock, so a door that asked for the lock would hang here instead of finishing.
    ASSERT_EQ(flock(locks[i], LOCK_EX), 0);
  }
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // Even rounds write the table of one request, odd rounds that of three, as fast as they can,
    // with no regard to the locks held above.
    for (int n = 0; !stop; ++n) replace_whole(board.dir.file("REQUESTS.DAT"), n % 2 ? three : one);
  });
  int ones = 0, threes = 0;
  for (int run = 0; run < 30; ++run) {
    Seen seen = notice(board);
    ASSERT_EQ(seen.status, 0);
    // The two wordings differ in number and verb, so neither can be found inside the other.
    if (seen.screen.find("1 request waits for a file you own.") != std::string::npos) {
      ++ones;
    } else if (seen.screen.find("3 requests wait for files you own.") != std::string::npos) {
      ++threes;
    } else {
      // A torn or refused table ends up here, with the log to tell why; the loop goes on, so
      // further misses are reported as well.
      ADD_FAILURE() << "neither table: " << seen.screen << board.log();
    }
  }
  // The writer has to be stopped and joined before the board goes out of scope, or it would still
  // be writing into a directory that is being removed.
  stop = true;
  writer.join();
  for (int fd : locks) close(fd);
  // How the runs divide between the two tables is a matter of timing, so only the sum is checked.
  EXPECT_EQ(ones + threes, 30);
}

// A caller at the notice's "Press a key...", the door's pauses made long
// enough that only the caller ends the wait.
struct Waiting {
  explicit Waiting(Board& board, Link link) {
    // Tables and drop file come before the program is started, which is why the door is a pointer
    // filled in last and not a plain member.
    board.tables({slip("Bob", kCaller, "A.ZIP")}, {});
    board.drop(link == Link::kPty ? support::door32(0, -1, kCaller, 60, 1)
                                  : support::door32(2, 3, kCaller, 60, 1));
    Options o;
    o.link = link;
    o.delay_scale_zero = false;
    // The notice's five-second wait becomes 5 x 1000 = 5000 seconds, some 83 minutes, far beyond
    // the 20 seconds the test allows for the exit.
    o.env = {"VNX_DELAY_SCALE=1000"};
    door = std::make_unique<Caller>(support::program("vnx"),
                                    std::vector<std::string>{board.dir.path(), "-notice"},
                                    board.dir.path(), o);
  }
  std::unique_ptr<Caller> door;
};

TEST(LogOnNotice, TheCallersKeyOrHangUpEndsTheWaitAtOnceWithStatus0) {
  const struct {
    const char* name;
    Link link;
    std::function<void(Caller&)> act;
  } cases[] = {
      {"a key", Link::kSocket, [](Caller& c) { c.send(" "); }},
      {"a key on a pty", Link::kPty, [](Caller& c) { c.send("\r"); }},
      {"the caller hangs up", Link::kSocket, [](Caller& c) { c.hang_up(); }},
      {"the pty closes", Link::kPty, [](Caller& c) { c.hang_up(); }},
      {"SIGHUP from the BBS", Link::kPty, [](Caller& c) { kill(c.pid(), SIGHUP); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    // Declared after the board, so the door goes first and its directory outlives it.
    Waiting w(board, c.link);
    // The prompt has to be seen before the caller acts; a key or signal sent sooner would test the
    // start-up and not the wait.
    ASSERT_TRUE(w.door->expect("Press a key...")) << w.door->output();
    c.act(*w.door);
    // Waiting out the pause would take over an hour.
    EXPECT_EQ(w.door->wait_exit(20000), 0);
  }
}

TEST(LogOnNotice, KeepsNoTimeAndNoInactivityOfItsOwn) {
  // A caller who logs on with no time left, or sits at the notice past the
  // inactivity limit, is still shown it and let go to the BBS.
  const struct {
    const char* name;
    int minutes;
    std::vector<std::string> args;
    // At 0.5 the wait lasts 2.5 seconds, longer than the -idle limit of 1 second, so a door that
    // kept its inactivity limit would have time to complain.
    const char* scale;  // of the notice's five-second wait
  } cases[] = {
      {"no time left", 0, {}, "0"},
      {"idle past the limit", 60, {"-idle", "1"}, "0.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.tables({slip("Bob", kCaller, "A.ZIP")}, {});
    // Emulation 0 keeps escape sequences out, so the raw output can be searched without stripping
    // it.
    board.drop(support::door32(2, 3, kCaller, c.minutes, 0));
    std::vector<std::string> args = {board.dir.path(), "-notice"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Options o;
    o.delay_scale_zero = false;
    o.env = {std::string("VNX_DELAY_SCALE=") + c.scale};
    Caller door(support::program("vnx"), args, board.dir.path(), o);
    EXPECT_EQ(door.wait_exit(), 0);
    std::string screen = door.output();
    EXPECT_NE(screen.find("1 request waits for a file you own."), std::string::npos) << screen;
    for (const char* never : {"time is up", "minute", "still there", "No key for too long"}) {
      EXPECT_EQ(screen.find(never), std::string::npos) << screen;
    }
  }
}

// Everything the door sends on ENiGMA's port until it closes the
// connection.
std::string take_all(e2e::Listener& bbs) {
  int c = bbs.accept_door();
  // A text and not an empty string, because an empty line is what the cases with nothing waiting
  // expect: a door that failed to connect would otherwise pass them.
  if (c < 0) return "(no connection)";
  std::string got;
  char buf[4096];
  // Ends when read gives 0, the door having closed its end, or an error; until then it blocks, so
  // the result is complete.
  for (ssize_t n; (n = read(c, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  close(c);
  return got;
}

TEST(LogOnNotice, EveryHostsLineCarriesTheNoticeOrNothing) {
  const std::string lf_door32_sync =
      "2\n3\n38400\nSynchronet BBS for Linux  Version 3.22a\n1\nJane Caller\nJane Caller\n50\n"
      "30\n1\n1\n";
  const std::string wwiv_door32 = "0\n3\n38400\nWWIV 5.9.0\n1\nJane Caller\nJane Caller\n10\n1710\n1\n1\n";
  const struct {
    const char* name;
    std::string drop;
    std::vector<std::string> args;  // after the node's directory and -notice
    Link link;
    std::vector<std::string> env;
    // Chooses where the caller's line is read: from the accepted connection when true, from the
    // door's own link when false.
    bool enigma_port;
  } hosts[] = {
      {"Synchronet's relay socket", lf_door32_sync, {}, Link::kSocket,
       {"SBBSNODE=/nonexistent/", "SBBSNNUM=1", "TERM=pc3"}, false},
      {"WWIV's raw telnet socket", wwiv_door32, {"-socket", "3"}, Link::kSocket,
       {"WWIV_INSTANCE=1", "BBS=5.9.0development"}, false},
      {"ENiGMA's pty", support::door32(2, -1, kCaller, 60, 1), {}, Link::kPty, {"TERM=xterm"},
       false},
      {"ENiGMA's local port", support::door32(2, -1, kCaller, 60, 1), {"-connect", "PORT"},
       Link::kStdio, {"TERM=xterm"}, true},
  };
  for (const auto& h : hosts) {
    for (bool news : {true, false}) {
      SCOPED_TRACE(std::string(h.name) + (news ? ", something waits" : ", nothing waits"));
      Board board;
      if (news) {
        board.tables({slip("Bob", kCaller, "A.ZIP")}, {slip("JANE CALLER", "Bob", "B.ZIP")});
        board.drop("B.ZIP", "x");
      }
      board.drop(h.drop);
      e2e::Listener bbs;
      std::vector<std::string> args = {board.dir.path(), "-notice"};
      // The port is known only once the listener exists, so the table holds the word PORT and it
      // is replaced here.
      for (const std::string& a : h.args) args.push_back(a == "PORT" ? std::to_string(bbs.port()) : a);
      Options o;
      o.link = h.link;
      o.env = h.env;
      Caller door(support::program("vnx"), args, board.dir.path(), o);
      // The connection is drained before the wait, as the door cannot finish its talk with the
      // port until someone accepts it; on the other links the output is taken after the exit.
      std::string line = h.enigma_port ? take_all(bbs) : "";
      EXPECT_EQ(door.wait_exit(), 0);
      if (!h.enigma_port) line = door.output();
      std::string screen = support::strip_ansi(line);
      if (news) {
        EXPECT_NE(screen.find("1 request waits for a file you own."), std::string::npos) << screen;
        EXPECT_NE(screen.find("ready for you to download: B.ZIP."), std::string::npos) << screen;
      } else {
        EXPECT_EQ(line, "");
      }
      if (h.enigma_port) {
        EXPECT_EQ(door.output(), "") << "standard output is not the caller's";
      }
    }
  }
}

TEST(LogOnNotice, UnderMysticsNodeTheNoticeOrNothingReachesTheCallerWhoStaysOn) {
  for (bool news : {true, false}) {
    SCOPED_TRACE(news ? "something waits" : "nothing waits");
    Board board;
    // Mystic's DOOR32.SYS gives the handle, "Jane".
    if (news) board.tables({slip("Bob", "JANE", "A.ZIP")}, {});
    e2e::MysticSetup setup;
    setup.door_dir = board.dir.path();
    // This becomes part of a shell command line, so the arguments are one string parted by spaces
    // and not a list.
    setup.extra_args = "-notice -log " + board.dir.file("vnx.log");
    setup.env = {"VNX_CONSOLE_DIR=" + board.consoles()};
    e2e::MysticNode mis(setup);
    EXPECT_EQ(mis.wait_exit(), 0);
    // Besides watching for the hang-up, this reads the caller's connection for another 300 ms, so
    // late bytes are in before the screen and the wire are checked.
    EXPECT_FALSE(mis.caller_dropped(300)) << "the log-on goes on";
    if (news) {
      std::string screen = support::strip_ansi(mis.screen());
      EXPECT_NE(screen.find("1 request waits for a file you own."), std::string::npos) << screen;
    } else {
      EXPECT_EQ(mis.wire(), "");
    }
    EXPECT_EQ(lines_in(board.log(), "\n"), 1) << board.log();
  }
}

}  // namespace
