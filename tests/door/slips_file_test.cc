// REQUESTS.DAT and SLIPS.DAT: slots, removal in place, the lock.

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "base/memory_file_system.h"
#include "door/slips_file.h"
#include "tests/door/in_process_session.h"

namespace door_test {
namespace {

// Checks the slot table kept in REQUESTS.DAT and SLIPS.DAT by the bytes that end up in the file.
// The usual path is to build a Table in memory, store it with save_table, call add_slip or a Kill
// function, then load the table again and compare records with memcmp. Removals go through run, so
// they are judged by the file and by the text gathered in shown(). Requests and RSlips are the
// in-memory images of the two files, and several tests check that the file wins when image and
// file differ.
class SlipsFileTest : public DoorTest {};

TEST_F(SlipsFileTest, FirstRecordCreatesAWholeTableInSlotZero) {
  SlipRecord r = slip("Alice", "Bob", "A.ZIP");
  int slot = -1;
  bool created = false;
  EXPECT_EQ(SlipAdd::kAdded, add_slip(kRequestFileName, Requests, r, &slot, &created));
  EXPECT_EQ(0, slot);
  EXPECT_TRUE(created);
  std::string bytes = read_file(kRequestFileName);
  // The first add writes the whole table, not just one record, so the bytes after slot 0 must be
  // zero, and a zero first byte is what marks a slot as free.
  ASSERT_EQ(kSlipFileSize, bytes.size());
  EXPECT_EQ(0, std::memcmp(bytes.data(), &r, sizeof r));
  EXPECT_EQ(std::string(kSlipFileSize - sizeof r, '\0'), bytes.substr(sizeof r));
}

TEST_F(SlipsFileTest, RemovalClearsInPlaceAndTheSlotIsTakenNext) {
  Table t;
  for (int i = 0; i < 6; ++i) t.r[i] = slip("Req", "Own", ("F" + std::to_string(i)).c_str());
  save_table(kRequestFileName, t);

  ASSERT_TRUE(run([] { Kill_Notice(3); }));
  Table after = load_table(kRequestFileName);
  EXPECT_EQ(kSlipFileSize, read_file(kRequestFileName).size());
  // The neighbours must stay byte for byte where they were: removal doesn't close the gap by
  // moving records 4 and 5 down.
  for (int i : {0, 1, 2, 4, 5}) EXPECT_EQ(0, std::memcmp(&t.r[i], &after.r[i], sizeof t.r[i]));
  // Only the first byte of each name and the date words change.
  SlipRecord expect = t.r[3];
  expect.Requester[0] = expect.Owner[0] = expect.RequestedFile[0] = '\0';
  expect.Year.set(0);
  expect.Month.set(0);
  expect.Day.set(0);
  EXPECT_EQ(0, std::memcmp(&expect, &after.r[3], sizeof expect));
  // "Req" lost its first letter to the zero byte, so "eq" is still in the field. The length is 35
  // because the 36-byte field is read from its second byte.
  EXPECT_EQ("eq", text(after.r[3].Requester + 1, 35));

  int slot = -1;
  // Starts as true so that the later check proves add_slip set it to false for a file that already
  // existed.
  bool created = true;
  EXPECT_EQ(SlipAdd::kAdded,
            add_slip(kRequestFileName, Requests, slip("New", "Own", "N"), &slot, &created));
  // Slots 0, 1, 2, 4 and 5 are taken, so the lowest free one is 3, the slot just cleared.
  EXPECT_EQ(3, slot);
  EXPECT_FALSE(created);
}

// Names in CP437 (bytes 0x80 and up, which are negative where char is
// signed and not on ARM) and dates up to what the 16-bit words hold go to
// disk and come back byte for byte; only a to z count as A to Z in them.
TEST_F(SlipsFileTest, CP437NamesAndHighDatesComeBackAsWritten) {
  SlipRecord r = slip("J\x81rgen M\x81ller", "\x8FSA \x99STR\x99M", "\xE1" "ETA.ZIP");
  r.Year.set(32767);
  r.Month.set(12);
  r.Day.set(31);
  int slot = -1;
  bool created = false;
  ASSERT_EQ(SlipAdd::kAdded, add_slip(kSlipFileName, RSlips, r, &slot, &created));
  Table back = load_table(kSlipFileName);
  EXPECT_EQ(0, std::memcmp(&r, &back.r[slot], sizeof r));
  EXPECT_EQ(back.r[slot].Year.get(), 32767);
  EXPECT_EQ(slip_requester(back.r[slot]), "J\x81rgen M\x81ller");
  struct Case {
    const char* name;
    bool same;
  };
  const Case cases[] = {
      {"\x8FSA \x99STR\x99M", true},
      {"\x8Fsa \x99str\x99m", true},    // the ASCII letters in any case
      {"\x86SA \x99STR\x99M", false},   // small a ring is not capital A ring
      {"\x8FSA \x94STR\x94M", false},   // nor small o umlaut capital O umlaut
      {"\x0FSA \x19STR\x19M", false},   // the bytes without their top bit
      {"\x8FSA \x99STR\x99", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(field_is_name(back.r[slot].Owner, sizeof back.r[slot].Owner, c.name), c.same)
        << c.name;
  }
}

// The same caller on two nodes: one answered slot 2, and a new record took
// it.  The other node's removal of what it was shown changes nothing.
TEST_F(SlipsFileTest, RemovingAShownRecordLeavesTheOneThatTookItsSlot) {
  struct Case {
    const char* file;
    bool (*kill)(int, const SlipRecord&);
    const char* told;
  } cases[] = {
      {kRequestFileName, [](int s, const SlipRecord& r) { return Kill_Notice(s, r); },
       "That request was already answered on another node"},
      {kSlipFileName, [](int s, const SlipRecord& r) { return Kill_Slip(s, r); },
       "That return slip was already taken on another node"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Table t;
    for (int i = 0; i < 4; ++i) t.r[i] = slip("Req", "Bob", ("F" + std::to_string(i)).c_str());
    // The copy must be taken before slot 2 is overwritten, as it stands for what the other node
    // still has on its screen: F2, while the table now holds NEW.ZIP.
    SlipRecord shown_record = t.r[2];
    t.r[2] = slip("Yuri", "Bob", "NEW.ZIP");
    save_table(c.file, t);
    std::string before = read_file(c.file);
    // (Each operation runs in a child process: its effects are the file's.)
    ASSERT_TRUE(run([&] { c.kill(2, shown_record); }));
    EXPECT_EQ(before, read_file(c.file)) << "nothing written";
    // The removal compares the record it was given with the one in the slot, and a mismatch is
    // told to the caller instead of being passed over in silence.
    EXPECT_NE(std::string::npos, shown().find(c.told)) << shown();
    // The record shown, still there, is removed.
    ASSERT_TRUE(run([&] { c.kill(1, t.r[1]); }));
    Table after = load_table(c.file);
    EXPECT_FALSE(slip_in_use(after.r[1]));
    EXPECT_EQ(0, std::memcmp(&t.r[2], &after.r[2], sizeof t.r[2]));
    std::remove(c.file);
  }
}

TEST_F(SlipsFileTest, RecordWithZeroFirstByteIsFreeWhateverElseItHolds) {
  Table t;
  t.r[0] = slip("Req", "Own", "KEEP");
  t.r[1] = slip("Old", "Own", "STALE");
  // Owner and file name stay filled in, which shows that the requester's first byte alone decides
  // whether a slot is in use.
  t.r[1].Requester[0] = '\0';
  save_table(kSlipFileName, t);
  ASSERT_EQ(TableRead::kOk, read_slips());
  EXPECT_FALSE(slip_in_use(RSlips[1]));
  EXPECT_EQ(1, lowest_free_slot(RSlips));
}

TEST_F(SlipsFileTest, RemovalWithoutTheFileSaysSoAndCreatesNothing) {
  ASSERT_TRUE(run([] { Kill_Slip(5); }));
  ASSERT_TRUE(run([] { Kill_Notice(5); }));
  // shown() gathers the output of both runs, so the two messages appear in the order of the calls.
  EXPECT_EQ("\n\r No slips to remove...\n\r There have been no requests...", shown());
  EXPECT_FALSE(file_exists(kSlipFileName));
  EXPECT_FALSE(file_exists(kRequestFileName));
}

TEST_F(SlipsFileTest, ShortFileReadsAsFreeRecordsBeyondItsEnd) {
  SlipRecord r = slip("Req", "Own", "ONE");
  // One full record and two bytes of a second. The explicit length of 2 is needed because the
  // string would otherwise end at the zero byte and the 'y' would be lost.
  write_file(kSlipFileName,
             std::string(reinterpret_cast<const char*>(&r), sizeof r) + std::string("\0y", 2));
  ASSERT_EQ(TableRead::kOk, read_slips());
  EXPECT_TRUE(slip_in_use(RSlips[0]));
  // Slot 1 got a zero first byte from the file, so it counts as free in spite of the 'y' behind
  // it.
  EXPECT_EQ(1, lowest_free_slot(RSlips));
  ASSERT_TRUE(run([] { Kill_Slip(0); }));
  // Removing a slip writes the table back at full size, so a short file grows to its proper
  // length.
  EXPECT_EQ(kSlipFileSize, read_file(kSlipFileName).size());
}

TEST_F(SlipsFileTest, FullTableTakesNothing) {
  Table t;
  for (auto& r : t.r) r = slip("Req", "Own", "F");
  save_table(kSlipFileName, t);
  int slot = -1;
  bool created = false;
  EXPECT_EQ(SlipAdd::kFull, add_slip(kSlipFileName, RSlips, slip("X", "Y", "Z"), &slot, &created));
  EXPECT_EQ(0, std::memcmp(t.r, load_table(kSlipFileName).r, sizeof t.r));
}

TEST_F(SlipsFileTest, AddingReadsWhatIsOnDiskNotTheImage) {
  ASSERT_EQ(TableRead::kMissing, read_requests());  // this node saw no file
  Table other;
  other.r[0] = slip("Carol", "Bob", "OTHER.ZIP");  // another node wrote meanwhile
  save_table(kRequestFileName, other);
  int slot = -1;
  bool created = true;
  EXPECT_EQ(SlipAdd::kAdded,
            add_slip(kRequestFileName, Requests, slip("Alice", "Bob", "MINE.ZIP"), &slot, &created));
  // The stale image would have offered slot 0 and overwritten Carol's record. Reading the file
  // again puts the new one in slot 1.
  EXPECT_EQ(1, slot);
  EXPECT_FALSE(created);
  Table after = load_table(kRequestFileName);
  EXPECT_EQ("OTHER.ZIP", file_of(after.r[0]));
  EXPECT_EQ("MINE.ZIP", file_of(after.r[1]));
}

TEST_F(SlipsFileTest, RefusedCheckWritesNothing) {
  int slot = -1;
  bool created = false;
  // The last argument is a check that can veto the add. Its false gives kRefused, and the file
  // isn't even created.
  EXPECT_EQ(SlipAdd::kRefused, add_slip(kSlipFileName, RSlips, slip("A", "B", "C"), &slot,
                                        &created, [] { return false; }));
  EXPECT_FALSE(file_exists(kSlipFileName));
}

TEST_F(SlipsFileTest, UnwritableTableStaysAsItWas) {
  // A disk that refuses the write, as a read-only file system does.
  MemoryFileSystem disk;
  set_file_system(&disk);
  Table t;
  t.r[0] = slip("Req", "Own", "F");
  std::string before(reinterpret_cast<const char*>(t.r), sizeof t.r);
  disk.put(kRequestFileName, before);
  // Only replacing the file fails, so the table can still be read and the error comes at the
  // moment of writing.
  disk.fail(MemoryFileSystem::Op::kReplace, kRequestFileName, EROFS);
  int slot = -1;
  bool created = false;
  EXPECT_EQ(SlipAdd::kFailed,
            add_slip(kRequestFileName, Requests, slip("A", "B", "C"), &slot, &created));
  EXPECT_TRUE(run([] { Kill_Notice(0); }));
  // The pointer to disk must be dropped before disk goes out of scope at the end of the test.
  set_file_system(nullptr);
  EXPECT_EQ(before, disk.contents(kRequestFileName));
  EXPECT_NE(std::string::npos, shown().find("Could not update REQUESTS.DAT"));
  // The image is what the file holds, not the change that failed.
  EXPECT_TRUE(slip_in_use(Requests[0]));
}

TEST_F(SlipsFileTest, NamesMatchWithoutRegardToCaseAndFieldWidthHolds) {
  SlipRecord r = slip("ALICE SMITH", "bob jones", "F");
  EXPECT_TRUE(field_is_name(r.Requester, sizeof r.Requester, "Alice Smith"));
  EXPECT_TRUE(field_is_name(r.Owner, sizeof r.Owner, "Bob Jones"));
  // A name that is only the beginning of the field is no match: the whole name has to agree.
  EXPECT_FALSE(field_is_name(r.Owner, sizeof r.Owner, "Bob Jone"));
  // A name with no zero byte in its field is read to the field's end only.
  std::memset(r.Requester, 'X', sizeof r.Requester);
  EXPECT_EQ(std::string(36, 'X'), slip_requester(r));
}

TEST_F(SlipsFileTest, FillTakesTodaysDate) {
  SlipRecord r;
  std::memset(&r, 0, sizeof r);
  fill_slip(&r, "A", "B", "C");
  std::time_t now = std::time(nullptr);
  const std::tm tm = *std::localtime(&now);
  EXPECT_EQ(tm.tm_year + 1900, r.Year.get());
  EXPECT_EQ(tm.tm_mon + 1, r.Month.get());
  EXPECT_EQ(tm.tm_mday, r.Day.get());
}

// Nodes adding at once: processes of their own (tests/door/slip_adder.cc),
// each adding its records under the table's lock; none is lost.
TEST_F(SlipsFileTest, NodesAddingAtOnceLoseNothing) {
  constexpr int kNodes = 8, kEach = 6;  // 48 of the 50 slots
  std::vector<std::thread> nodes;
  std::vector<int> status(kNodes, -1);
  for (int n = 0; n < kNodes; ++n) {
    nodes.emplace_back([&, n] {
      std::string command = std::string(VNX_SLIP_ADDER) + " " + dir_ + " " + std::to_string(n) +
                            " " + std::to_string(kEach);
      status[static_cast<std::size_t>(n)] = std::system(command.c_str());
    });
  }
  for (std::thread& t : nodes) t.join();
  for (int n = 0; n < kNodes; ++n) EXPECT_EQ(status[static_cast<std::size_t>(n)], 0) << n;
  Table t = load_table(kRequestFileName);
  std::set<std::string> files;
  for (const auto& r : t.r) {
    if (slip_in_use(r)) files.insert(file_of(r));
  }
  EXPECT_EQ(static_cast<std::size_t>(kNodes * kEach), files.size());
}

// What a broken-off upload kept goes with its request, and only with
// it: never with a return slip, never another request's, and never a path
// that a request's name in the table could spell.
TEST_F(SlipsFileTest, ARequestRemovedTakesItsBrokenOffUploadWithIt) {
  Table t;
  t.r[0] = slip("Req", "Own", "GAME.ZIP");
  t.r[1] = slip("Req", "Own", "OTHER.ZIP");
  t.r[2] = slip("Req", "Own", "../OUT.BIN");
  save_table(kRequestFileName, t);
  save_table(kSlipFileName, t);
  const std::string partials = kPartialUploadDir;
  ASSERT_TRUE(std::filesystem::create_directory(partials));
  for (const char* name : {"GAME.ZIP", "OTHER.ZIP"}) write_file(partials + "/" + name, "part");
  write_file("OUT.BIN", "outside the store");

  ASSERT_TRUE(run([] { Kill_Slip(0); }));
  EXPECT_TRUE(support::file_exists(partials + "/GAME.ZIP")) << "a slip is not the request";
  ASSERT_TRUE(run([] { Kill_Notice(0); }));
  EXPECT_FALSE(support::file_exists(partials + "/GAME.ZIP"));
  EXPECT_TRUE(support::file_exists(partials + "/OTHER.ZIP"));
  ASSERT_TRUE(run([] { Kill_Notice(2); }));
  EXPECT_EQ(read_file("OUT.BIN"), "outside the store");
  ASSERT_TRUE(run([] { Kill_Notice(1); }));
  EXPECT_FALSE(support::file_exists(partials + "/OTHER.ZIP"));
}

}  // namespace
}  // namespace door_test
