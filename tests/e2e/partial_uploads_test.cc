// The life of an upload that broke off, through the real door and dsz with
// lrzsz on the owner's end: what came is kept out of every caller's sight,
// the owner's next try goes on from there, and it goes when its request
// goes, when a week has passed, or when no request names it any more.

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/records.h"
#include "tests/e2e/road.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zmodem_bytes.h"

namespace {

using e2e::road::Board;
using e2e::road::Node;
using e2e::road::Transfer;
using e2e::road::in_use;
using e2e::road::kZModem;
using e2e::road::owner_to_menu;
using e2e::road::slip_written_and_bob_leaves;
using e2e::road::upload_from_file_menu;
using e2e::road::start_upload;
using Names = std::vector<std::string>;

#define NEED_DSZ()                                                                        \
  do {                                                                                    \
    if (!support::file_exists(support::program("dsz"))) GTEST_SKIP() << "dsz is not built"; \
  } while (0)

std::string store(const Board& board) { return board.file(kPartialUploadDir); }
std::string partial(const Board& board, const std::string& name) {
  return store(board) + "/" + name;
}

// A partial laid in the store as dsz leaves one, last changed `seconds`
// ago, holding `bytes` (or a few of its own).
void lay_partial(const Board& board, const std::string& name, long long seconds,
                 const std::string& bytes = "") {
  mkdir(store(board).c_str(), 0700);
  ASSERT_TRUE(support::write_file(partial(board, name),
                                  bytes.empty() ? "what came of " + name : bytes));
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time(nullptr) - static_cast<time_t>(seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, partial(board, name).c_str(), times, 0), 0);
}

void put_requests(const Board& board, const std::vector<SlipRecord>& records) {
  ASSERT_TRUE(support::write_file(board.file("REQUESTS.DAT"), support::slip_table(records)));
}

// Carol, who owns no request here, logs in and out again.
void carol_visits(Board& board) {
  Node c(board, "Carol Lister");
  ASSERT_TRUE(c.started());
  ASSERT_TRUE(c.see("have been filled..."));
  c.send(" ");
  ASSERT_TRUE(c.at_menu());
  EXPECT_EQ(10, c.leave());
}

// Whether the door's dsz asked the sender to go on from `offset`.
bool asked_from(const Transfer& r, std::size_t offset) {
  return r.from_door.find(support::zrpos_hex(static_cast<std::uint32_t>(offset))) !=
         std::string::npos;
}

// Bob's ZModem upload of GAME.ZIP for Alice breaks off when his line
// drops; what came waits out of sight (no file, no slip, the list still
// shows it offline, the request stands), and his next session goes on
// from there: the door's dsz asks for the file from the kept length and
// the file arrives whole.
TEST(PartialUpload, BrokenOffIsKeptOutOfSightAndTheNextTryGoesOn) {
  NEED_DSZ();
  Board board;
  put_requests(board, {support::slip("Alice Asker", "Bob Owner", "GAME.ZIP")});
  support::write_file(board.file("LIST1.LST"), support::list_header("Bob Owner") +
                                                   support::list_record("GAME.ZIP", "1M", "a game"));
  const std::string requests = board.read("REQUESTS.DAT");
  const std::string content = support::binary_content(1 << 20);
  support::TempDir mine;
  support::write_file(mine.file("GAME.ZIP"), content);

  {
    Node b(board, "Bob Owner");
    ASSERT_NO_FATAL_FAILURE(owner_to_menu(b));
    ASSERT_NO_FATAL_FAILURE(start_upload(b, kZModem));
    b.transfer({"sz", "-q", "-b", "GAME.ZIP"}, mine.path(), 300 << 10);
    EXPECT_EQ(1, b.line().wait_exit(30000)) << "carrier lost";
  }
  EXPECT_EQ(Names{"GAME.ZIP"}, support::names_in(store(board)));
  const std::string kept = board.read(std::string(kPartialUploadDir) + "/GAME.ZIP");
  ASSERT_GT(kept.size(), 0u);
  ASSERT_LT(kept.size(), content.size());
  EXPECT_TRUE(content.compare(0, kept.size(), kept) == 0) << "the first part, as sent";
  EXPECT_FALSE(support::file_exists(board.file("GAME.ZIP")));
  EXPECT_FALSE(support::file_exists(board.file("SLIPS.DAT")));
  EXPECT_EQ(requests, board.read("REQUESTS.DAT")) << "the request stands";

  // Alice is told of nothing and sees the file offline.
  {
    Node a(board, "Alice Asker");
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(a.see("Sorry, no requests for [Alice Asker] have been filled..."));
    a.send(" ");
    NEED_MENU(a);
    a.send("v1\r");
    ASSERT_TRUE(a.see("Current Listing belongs to Bob Owner"));
    ASSERT_TRUE(a.see("GAME.ZIP     [OFFLINE] 1M"));
    a.send(" ");
    ASSERT_TRUE(a.at_menu());
    EXPECT_EQ(10, a.leave());
  }
  EXPECT_EQ(kept, board.read(std::string(kPartialUploadDir) + "/GAME.ZIP"))
      << "another caller's session leaves it";

  {
    Node b(board, "Bob Owner");
    ASSERT_NO_FATAL_FAILURE(owner_to_menu(b));
    Transfer r;
    ASSERT_NO_FATAL_FAILURE(upload_from_file_menu(b, kZModem, "GAME.ZIP", content, &r));
    EXPECT_TRUE(asked_from(r, kept.size())) << "asked to go on from " << kept.size();
    ASSERT_NO_FATAL_FAILURE(slip_written_and_bob_leaves(b));
  }
  EXPECT_TRUE(board.read("GAME.ZIP") == content) << "whole";
  EXPECT_EQ(Names{}, support::names_in(store(board)));
  EXPECT_FALSE(in_use(board.read("REQUESTS.DAT"), 0));
}

// The owner declining a request at the protocol choice removes it, and
// with it the partial of its file, but only once no other request names
// that file.
TEST(PartialUpload, GoesWithTheLastRequestThatNamesItsFile) {
  NEED_DSZ();
  Board board;
  put_requests(board, {support::slip("Alice Asker", "Bob Owner", "GAME.ZIP"),
                       support::slip("Dave Other", "Bob Owner", "GAME.ZIP")});
  ASSERT_NO_FATAL_FAILURE(lay_partial(board, "GAME.ZIP", 60));
  Node b(board, "Bob Owner");
  ASSERT_NO_FATAL_FAILURE(owner_to_menu(b));
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    b.send("f");
    ASSERT_TRUE(b.see("Files (Time"));
    b.send("u");
    ASSERT_TRUE(b.see("(U)pload (C)ontinue :"));
    b.send("u");
    ASSERT_TRUE(b.see("Enter Protocol:"));
    b.send("a");
    ASSERT_TRUE(b.at_menu());
    EXPECT_FALSE(in_use(board.read("REQUESTS.DAT"), slot)) << "declined";
    EXPECT_EQ(slot == 0, support::file_exists(partial(board, "GAME.ZIP")));
  }
  EXPECT_EQ(10, b.leave());
  EXPECT_EQ(Names{}, support::names_in(store(board)));
}

// Any caller's session tidies the store: a partial a week old goes though
// its request stands, one no request names goes once it has lain an
// hour; a fresh one of a standing request stays, and so does one that
// came minutes ago.  With no request table every partial is unnamed;
// with a table that cannot be read whole only the age counts.
TEST(PartialUpload, EachSessionSweepsTheWeekOldAndTheUnnamed) {
  const std::string requests = support::slip_table(
      {support::slip("Alice Asker", "Bob Owner", "LIVE.ZIP"),
       support::slip("Alice Asker", "Bob Owner", "OLDLIVE.ZIP")});
  struct Case {
    const char* what;
    std::string table;  // REQUESTS.DAT's bytes; "" for none
    Names stay;
  };
  const Case cases[] = {
      {"the requests table", requests, {"JUSTNOW.ZIP", "LIVE.ZIP"}},
      {"no requests table", "", {"JUSTNOW.ZIP"}},
      {"a damaged requests table", requests.substr(0, 2 * sizeof(SlipRecord)),
       {"JUSTNOW.ZIP", "LIVE.ZIP", "ORPHAN.ZIP"}},
  };
  constexpr long long kHour = 60 * 60, kDay = 24 * kHour;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    if (!c.table.empty()) support::write_file(board.file("REQUESTS.DAT"), c.table);
    ASSERT_NO_FATAL_FAILURE(lay_partial(board, "LIVE.ZIP", 6 * kDay));
    ASSERT_NO_FATAL_FAILURE(lay_partial(board, "OLDLIVE.ZIP", 8 * kDay));
    ASSERT_NO_FATAL_FAILURE(lay_partial(board, "ORPHAN.ZIP", 2 * kHour));
    ASSERT_NO_FATAL_FAILURE(lay_partial(board, "JUSTNOW.ZIP", 60));
    // A file outside the store that a partial's name could spell stays.
    support::write_file(board.file("ORPHAN.ZIP"), "the sysop's own");
    ASSERT_NO_FATAL_FAILURE(carol_visits(board));
    EXPECT_EQ(c.stay, support::names_in(store(board)));
    EXPECT_EQ("the sysop's own", board.read("ORPHAN.ZIP"));
    EXPECT_EQ(c.table, board.read("REQUESTS.DAT")) << "the requests outlive their partials";
  }
}

// Two owners asked for files of one name: a partial of that name may be
// the other owner's, so Bob's upload starts from the beginning rather
// than join Carol's first part to the rest of his own file.
TEST(PartialUpload, AnotherOwnersPartialIsNeverGoneOnFrom) {
  NEED_DSZ();
  Board board;
  put_requests(board, {support::slip("Alice Asker", "Bob Owner", "GAME.ZIP"),
                       support::slip("Dave Other", "Carol Lister", "GAME.ZIP")});
  const std::string carols(100 << 10, 'c');
  ASSERT_NO_FATAL_FAILURE(lay_partial(board, "GAME.ZIP", 60, carols));
  const std::string bobs = support::binary_content(300 << 10);
  Node b(board, "Bob Owner");
  ASSERT_NO_FATAL_FAILURE(owner_to_menu(b));
  Transfer r;
  ASSERT_NO_FATAL_FAILURE(upload_from_file_menu(b, kZModem, "GAME.ZIP", bobs, &r));
  EXPECT_FALSE(asked_from(r, carols.size()));
  ASSERT_TRUE(b.see("Creating completed request slip of [GAME.ZIP] for [ALICE ASKER]"));
  EXPECT_TRUE(board.read("GAME.ZIP") == bobs) << "Bob's file alone";
  EXPECT_EQ(Names{}, support::names_in(store(board)));
}

// A try that runs on one node is never robbed by another node's sweep:
// dsz holds the partial in its own receive directory while it writes, so
// even with the request table rebuilt without its request (and the
// partial past the hour an unnamed one may lie), Carol's session on
// another node leaves it, and the try goes on from it.
TEST(PartialUpload, ASweepNeverTouchesATryThatRuns) {
  NEED_DSZ();
  Board board;
  put_requests(board, {support::slip("Alice Asker", "Bob Owner", "GAME.ZIP")});
  const std::string content = support::binary_content(600 << 10);
  const std::size_t kept = 200 << 10;
  ASSERT_NO_FATAL_FAILURE(lay_partial(board, "GAME.ZIP", 2 * 60 * 60, content.substr(0, kept)));
  support::TempDir mine;
  support::write_file(mine.file("GAME.ZIP"), content);

  Node b(board, "Bob Owner");
  ASSERT_NO_FATAL_FAILURE(owner_to_menu(b));
  ASSERT_NO_FATAL_FAILURE(start_upload(b, kZModem));
  // dsz has taken the partial out of the store once it is waiting.
  for (int i = 0; i < 500 && !support::names_in(store(board)).empty(); ++i) usleep(20000);
  ASSERT_EQ(Names{}, support::names_in(store(board)));
  put_requests(board, {});
  ASSERT_NO_FATAL_FAILURE(carol_visits(board));
  Transfer r = b.transfer({"sz", "-q", "-b", "GAME.ZIP"}, mine.path());
  EXPECT_EQ(0, r.status) << r.errors;
  EXPECT_TRUE(asked_from(r, kept));
  ASSERT_TRUE(b.see("That request was already answered on another node"));
  EXPECT_TRUE(board.read("GAME.ZIP") == content) << "whole";
}

}  // namespace
