// YModem over two joined ports in memory: our sender against our
// receiver at the sizes around the block lengths, block 0's layout, a
// line that damages or stalls, cancels from either end; and each end
// against a scripted peer: the hostile sender (names with paths, sizes
// no file has, no NUL, endless blocks, a file cut short, a second file)
// and the receiver that makes the sender wait for its asks.

#include "transfer/ymodem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/memory_files.h"
#include "tests/support/memory_port.h"
#include "tests/transfer/unit/xy_harness.h"

namespace {

using test_support::MemoryLine;
using test_support::MemorySink;
using test_support::MemorySource;
using xy_test::block;
using xy_test::ends_with_cancel;
using xy_test::Outcome;
using xy_test::play_receiver;
using xy_test::play_sender;
using xy_test::Reply;

using test_support::offered;

// What one transfer between the two ends leaves behind. The receiver's side fills `got`,
// `progress` and `arrived`; each end's own verdict goes into its Outcome, so a test can expect one
// end to succeed while the other fails.
struct Pair {
  Outcome sent;
  Outcome received;
  dsz::YmodemReceived got;
  std::string arrived;
  // Fed by the receiver alone; the sender runs without a progress object.
  xy_test::SeenProgress progress;
};

// Runs our sender on `a` against our receiver on `b` until both have returned. The sender works on
// a second thread and the receiver on the caller's; the two write to separate members of `pair`,
// so they need no lock. The sink belongs to the caller, who can set it up beforehand and look at
// its offers afterwards.
void run_pair(dsz::LinePort* a, dsz::LinePort* b, const dsz::OfferedFile& file, const std::string& data,
              const dsz::XyOptions& options, Pair* pair, MemorySink* sink) {
  MemorySource source(data);
  xy_test::run_both(
      [&] {
        Outcome o;
        o.ok = dsz::ymodem_send(a, &source, file, options, nullptr, &o.reason);
        return o;
      },
      [&] {
        Outcome o;
        o.ok = dsz::ymodem_receive(b, sink, options, &pair->progress, &pair->got, &o.reason);
        return o;
      },
      &pair->sent, &pair->received);
  // Read only once run_both has joined the sender's thread and the receiver has returned, so the
  // sink no longer changes.
  pair->arrived = sink->data();
}

TEST(YmodemInMemory, EverySizeArrivesExactlyWithItsNameAndTimes) {
  // Sizes on, just below and just above the 128 and 1024 byte blocks, and an empty file. The
  // largest needs 24577 short blocks, so the one-byte block number wraps many times.
  const std::vector<std::size_t> sizes = {0, 1, 127, 128, 1023, 1024, 1025, 3 * 1024 * 1024 + 77};
  for (bool long_blocks : {false, true}) {
    for (std::size_t size : sizes) {
      SCOPED_TRACE("size " + std::to_string(size) + (long_blocks ? ", 1K" : ", 128"));
      MemoryLine line;
      MemorySink sink;
      const std::string data = xy_test::payload(size);
      Pair pair;
      run_pair(line.a(), line.b(), offered("report.txt", size), data, xy_test::fast_options(long_blocks), &pair,
               &sink);
      EXPECT_TRUE(pair.sent.ok) << pair.sent.reason;
      EXPECT_TRUE(pair.received.ok) << pair.received.reason;
      // Compared inside EXPECT_TRUE, so a mismatch prints the size that arrived and not megabytes
      // of binary data.
      EXPECT_TRUE(pair.arrived == data) << pair.arrived.size();
      EXPECT_EQ(pair.got.note, "");
      // An ASSERT, because the next line indexes the first offer and must not run on an empty
      // list.
      ASSERT_EQ(sink.offers().size(), 1u);
      const dsz::OfferedFile& offer = sink.offers()[0];
      EXPECT_EQ(offer.name, "report.txt");
      EXPECT_TRUE(offer.size_known);
      EXPECT_EQ(offer.size, size);
      EXPECT_EQ(offer.mtime, 1700000000);
      EXPECT_EQ(offer.mode, 0100644u);
      // The count must stop at the file's own size, not at the padded block's end: 1 for a
      // one-byte file, though 128 bytes of data crossed the line.
      EXPECT_EQ(pair.progress.done_, size);
      EXPECT_FALSE(pair.progress.went_back_);
    }
  }
}

// Block 0 holds the name, a NUL and "size mtime mode" (octal times),
// NUL-padded; a 1K block when that does not fit in 128 bytes.
TEST(YmodemInMemory, BlockZeroLayout) {
  // The fields take the name's length plus 24: a NUL and the 23 characters of "1025 14524770400
  // 100644". A 100-letter name gives 124 and fits in 128; a 110-letter name gives 134 and needs
  // the 1K block, which starts with 0x02.
  struct Case {
    std::string name;
    char start;
  } cases[] = {{"a.bin", '\x01'}, {std::string(100, 'n'), '\x01'}, {std::string(110, 'n'), '\x02'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    MemoryLine line;
    MemorySink sink;
    Pair pair;
    // Long blocks are off here, so a 0x02 at the start can come only from the length of the
    // fields.
    run_pair(line.a(), line.b(), offered(c.name, 1025), xy_test::payload(1025), xy_test::fast_options(), &pair, &sink);
    ASSERT_TRUE(pair.received.ok) << pair.received.reason;
    const std::string wire = line.written_by_a();
    // Keeps the substr calls below in range: the furthest starts at 3 + 134 = 137, and substr
    // throws when its start lies past the end.
    ASSERT_GT(wire.size(), 140u);
    EXPECT_EQ(wire[0], c.start);
    // Block number 0 and its complement. The length is given because the literal starts with a
    // NUL, where a plain C string would end.
    EXPECT_EQ(wire.substr(1, 2), std::string("\x00\xff", 2));
    // 14524770400 is 1700000000 written in octal, and 100644 is the mode of a regular file with
    // permissions 0644.
    const std::string fields = c.name + std::string(1, '\0') + "1025 14524770400 100644";
    EXPECT_EQ(wire.substr(3, fields.size()), fields);
    const std::size_t data = c.start == '\x01' ? 128 : 1024;
    EXPECT_EQ(wire.substr(3 + fields.size(), data - fields.size()), std::string(data - fields.size(), '\0'));
    EXPECT_EQ(sink.offers()[0].name, c.name);
  }
}

TEST(YmodemInMemory, RecoversFromDamageAndStalls) {
  struct Case {
    const char* name;
    // Null for the case whose offset depends on the size of the data; the loop below sets up that
    // damage itself.
    std::function<void(MemoryLine*)> spoil;
  } cases[] = {
      {"a byte in every 64 KiB flipped",
       [](MemoryLine* l) {
         // Flips one bit at 77 past a 64 KiB boundary of the line, the first boundary at or after
         // the piece's start. A piece of 1029 bytes at offset 65000 has its target at 65613, so
         // its byte 613 changes. The place is counted on the line and not in the file, so a block
         // sent again lies at other offsets and can get through.
         l->damage_a_to_b([](const std::string& piece, std::uint64_t offset) {
           std::string out = piece;
           for (std::uint64_t at = (offset + 65535) / 65536 * 65536 + 77; at < offset + piece.size(); at += 65536)
             out[static_cast<std::size_t>(at - offset)] =
                 static_cast<char>(out[static_cast<std::size_t>(at - offset)] ^ 0x20);
           return out;
         });
       }},
      {"block 0's ACK lost",
       [](MemoryLine* l) {
         // Offset 0 is the receiver's C, so the piece at offset 1 begins with the ACK for block 0.
         // Returning an empty string drops it, and the sender has to get over the missing answer.
         l->damage_b_to_a([](const std::string& piece, std::uint64_t offset) {
           return offset == 1 ? std::string() : piece;
         });
       }},
      {"the EOT's ACK lost", nullptr},
      {"a stall longer than a block's wait", [](MemoryLine* l) { l->stall_a_to_b(150000, 1600); }},
  };
  const std::string data = xy_test::payload(2 * 1024 * 1024 + 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryLine line;
    if (c.spoil) {
      c.spoil(&line);
    } else {
      // The receiver's bytes: C, ACK C for block 0, an ACK a block, then
      // the EOT's ACK.
      const std::uint64_t eot_ack = 3 + (data.size() + 1023) / 1024;
      // With 2 MiB + 9 bytes there are 2049 blocks of 1K. Their ACKs take offsets 3 to 2051, which
      // puts the EOT's ACK at 2052.
      line.damage_b_to_a([eot_ack](const std::string& piece, std::uint64_t offset) {
        return offset == eot_ack ? std::string() : piece;
      });
    }
    MemorySink sink;
    Pair pair;
    // Long blocks are required: the offset of the EOT's ACK above is worked out from 1024 bytes to
    // a block.
    run_pair(line.a(), line.b(), offered("big", data.size()), data, xy_test::fast_options(true), &pair, &sink);
    EXPECT_TRUE(pair.sent.ok) << pair.sent.reason;
    EXPECT_TRUE(pair.received.ok) << pair.received.reason;
    EXPECT_TRUE(pair.arrived == data);
    // An empty note shows that the batch's end arrived too; a receiver that has the file but
    // misses the end says so in the note.
    EXPECT_EQ(pair.got.note, "");
  }
}

TEST(YmodemInMemory, CancelFromEitherEndStopsTheOther) {
  struct Case {
    bool sender_cancels;
    // Bytes the cancelling end writes before its next write becomes the cancel. A short block is 3
    // + 128 + 2 = 133 bytes, so the 1024-byte file is block 0, eight data blocks and a one-byte
    // EOT: 133 + 133 * 8 + 1. On the receiver's side 5 covers C, ACK, C and two data ACKs, so the
    // cancel replaces the answer to the third data block.
    std::uint64_t after;
    bool whole;  // the file had arrived whole at the receiver
  } cases[] = {
      {true, 0, false},                // instead of block 0
      {true, 133, false},              // instead of the first data block
      {true, 133 + 133 * 4, false},    // partway
      {true, 133 + 133 * 8 + 1, true},  // instead of the batch's end: the file is whole
      {false, 0, false},               // instead of asking
      {false, 1, false},               // refusing block 0
      {false, 5, false},               // partway
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sender_cancels ? "sender" : "receiver") + " cancels after " +
                 std::to_string(c.after));
    xy_test::CancellingLine line(c.sender_cancels, c.after);
    MemorySink sink;
    Pair pair;
    run_pair(line.sender(), line.receiver(), offered("f", 1024), xy_test::payload(1024), xy_test::fast_options(), &pair, &sink);
    EXPECT_FALSE(pair.sent.ok);
    // A file that is already whole stays a success for the receiver even when the sender cancels
    // afterwards; the note then tells of the broken batch.
    EXPECT_EQ(pair.received.ok, c.whole) << pair.received.reason;
    if (c.whole) {
      EXPECT_NE(pair.got.note, "");
    } else {
      // Looks at the end that did not cancel, since that is the one that must recognise the cancel
      // and name who sent it.
      EXPECT_EQ(c.sender_cancels ? pair.received.reason : pair.sent.reason,
                c.sender_cancels ? "the sender cancelled" : "the receiver cancelled");
    }
    // An end that is cancelled just stops; it must not reply with a cancel of its own.
    EXPECT_FALSE(ends_with_cancel(line.written_by_the_other()));
  }
}

// A block 0 with `text` at the front and NULs to `size`. With an empty text the name is empty,
// which marks the end of the batch.
std::string header(const std::string& text, std::size_t size = 128) {
  std::string data = text;
  data.resize(size, '\0');
  return block(0, data);
}

// As lrzsz's sb lays block 0 out: more fields, and its record count in
// the last two bytes; its end of batch has bytes there too.
std::string lrzsz_header(const std::string& fields, char high, char low) {
  // 126 bytes of fields plus the two count bytes make the 128 of a short block. The receiver must
  // take the end of batch by its empty name, as that block is not all NULs when these two are set.
  std::string data = fields;
  data.resize(126, '\0');
  data.push_back(high);
  data.push_back(low);
  return block(0, data);
}

TEST(YmodemReceiver, JudgesWhatASenderSends) {
  const std::string k1 = xy_test::payload(1024);
  const std::string end = header("");
  const std::string eot = "\x04";
  // The literal is split after \0 because "\0100" would be read as the octal escape \010 and a 0.
  // The explicit length 5 keeps the NUL inside the string; the same holds for the headers in the
  // table.
  std::vector<std::string> endless = {header(std::string("f\0" "100", 5))};
  // 80 blocks of 1K are 81920 bytes against a stated size of 100, so the receiver has to give up
  // long before the script runs out.
  for (int n = 1; n <= 80; ++n) endless.push_back(block(static_cast<unsigned char>(n), k1));
  struct Case {
    const char* name;
    // Sent one at a time by play_sender, each after the answers to the one before. The script
    // stops at the receiver's first CAN, so later pieces may stay unsent.
    std::vector<std::string> pieces;
    bool ok;
    std::string reason;   // on failure: how it begins
    std::string offered;  // the name the sink was offered
    // What the sink holds at the end, on failure as well: a file cut off at 1024 of 5000 bytes
    // leaves those 1024 there.
    std::string arrived;
    std::string note;     // how it begins
    // Independent of `ok`: a second file or a missing end of batch makes the receiver cancel
    // though it keeps the first file and succeeds. After the sender's own cancel it sends none.
    bool cancels;
  } cases[] = {
      {"a name with paths is passed on as given",
       {header(std::string("../../etc/passwd\0" "5", 19)), block(1, k1.substr(0, 128)), eot, end}, true, "",
       "../../etc/passwd", k1.substr(0, 5), "", false},
      {"no size: whole blocks", {header(std::string("x\0", 2)), block(1, k1), eot, end}, true, "", "x", k1, "",
       false},
      {"lrzsz's fields and record count", {lrzsz_header(std::string("a.txt\0" "300 15316107315 100644 0 1 300", 37), 0, 3),
        block(1, k1.substr(0, 128)), block(2, k1.substr(128, 128)), block(3, k1.substr(256, 128)), eot,
        lrzsz_header("", '\xda', '\xe9')},
       true, "", "a.txt", k1.substr(0, 300), "", false},
      {"a repeated block 0 and a repeated EOT are acknowledged",
       {header(std::string("r\0" "10", 4)), header(std::string("r\0" "10", 4)), block(1, k1.substr(0, 128)), eot,
        eot, end},
       true, "", "r", k1.substr(0, 10), "", false},
      {"a size of 10^30", {header(std::string("h\0" "1000000000000000000000000000000", 33))}, false,
       "block 0 gives a size no file has", "", "", "", true},
      {"block 0 without a NUL", {header(std::string(128, 'A'))}, false, "block 0 holds no end to the file's name",
       "", "", "", true},
      {"a 1K block 0 without a NUL", {block(0, std::string(1024, 'B'))}, false,
       "block 0 holds no end to the file's name", "", "", "", true},
      {"blocks without end past the size", endless, false, "the sender went on far past the size it gave", "f",
       k1.substr(0, 100), "", true},
      {"a file shorter than its size", {header(std::string("s\0" "5000", 6)), block(1, k1), eot}, false,
       "the file ended at 1024 of its 5000 bytes", "s", k1, "", true},
      {"a second file is refused", {header(std::string("one\0" "3", 5)), block(1, k1), eot, header(std::string("two\0" "3", 5))},
       true, "", "one", k1.substr(0, 3), "the sender offered a second file", true},
      {"no end of batch after the file", {header(std::string("one\0" "3", 5)), block(1, k1), eot}, true, "", "one",
       k1.substr(0, 3), "the batch's end never came", true},
      {"a batch without a file", {end}, false, "the sender offered no file", "", "", "", false},
      {"a plain XModem sender", {block(1, k1)}, false, "the blocks lost their order", "", "", "", true},
      {"CAN CAN for block 0", {"\x18\x18"}, false, "the sender cancelled", "", "", "", false},
  };
  dsz::XyOptions options = xy_test::fast_options();
  options.retries = 4;  // the no-end case asks for the end that long
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryLine line;
    MemorySink sink;
    dsz::YmodemReceived got;
    Outcome script;
    Outcome received;
    xy_test::run_both([&] { play_sender(line.a(), c.pieces); return Outcome{}; },
                      [&] {
                        Outcome o;
                        o.ok = dsz::ymodem_receive(line.b(), &sink, options, nullptr, &got, &o.reason);
                        // Hangs up as soon as the receiver is done, so that a script still waiting
                        // for an answer does not sit out its full waits.
                        line.hang_up_b();
                        return o;
                      },
                      &script, &received);
    EXPECT_EQ(received.ok, c.ok) << received.reason;
    // Compares only as many characters as the row gives, so a row may hold just the start of a
    // longer reason.
    EXPECT_EQ(received.reason.substr(0, c.reason.size()), c.reason);
    // An empty name in the row means that the sink must never have been asked: a bad block 0 is
    // turned down before any offer is made.
    EXPECT_EQ(c.offered.empty() ? 0u : 1u, sink.offers().size());
    if (!sink.offers().empty()) {
      EXPECT_EQ(sink.offers()[0].name, c.offered);
    }
    EXPECT_TRUE(sink.data() == c.arrived) << sink.data().size();
    EXPECT_EQ(got.note.substr(0, c.note.size()), c.note);
    EXPECT_EQ(ends_with_cancel(line.written_by_b()), c.cancels);
  }
}

TEST(YmodemReceiver, SinkDecidesOnTheOffer) {
  struct Case {
    const char* name;
    MemorySink sink;
    std::string reason;
  } cases[] = {
      {"refused", MemorySink(), "uploads are closed"},
      {"part held", MemorySink("part"), "YModem cannot resume a file partway"},
  };
  // The refusal is set here because the table can only construct the sink. The table and the loop
  // variable are not const, as the transfer also changes the sinks.
  cases[0].sink.refuse("uploads are closed");
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryLine line;
    Pair pair;
    run_pair(line.a(), line.b(), offered("f", 3000), xy_test::payload(3000), xy_test::fast_options(), &pair, &c.sink);
    EXPECT_FALSE(pair.received.ok);
    EXPECT_EQ(pair.received.reason, c.reason);
    EXPECT_FALSE(pair.sent.ok);
    EXPECT_EQ(pair.sent.reason, "the receiver cancelled");
    // The sender learns of the sink's decision only through this cancel, which gives it the reason
    // checked above.
    EXPECT_TRUE(ends_with_cancel(line.written_by_b()));
  }
}

// The sender sends each block 0, the batch's end included, only when
// the receiver has asked for it.
TEST(YmodemSender, WaitsForTheAskBeforeEveryBlockZero) {
  const std::string data = xy_test::payload(200);
  // 200 bytes fill two short blocks, 256 bytes, so the second ends in 56 bytes of padding.
  const std::string padded = data + std::string(56, '\x1a');
  MemoryLine line;
  MemorySource source(data);
  std::string heard;
  Outcome script;
  Outcome sent;
  xy_test::run_both(
      [&] {
        // In order: ask for block 0, acknowledge it, pause 300 ms and ask for the data,
        // acknowledge two data blocks and the EOT, pause and ask for the next block 0, acknowledge
        // it. The asks with a pause do not wait for the sender, so anything it sent too early
        // would be heard ahead of the '|'.
        heard = play_receiver(line.b(),
                              {"C", "\x06", {"C", false, 300}, "\x06", "\x06", "\x06", {"C", false, 300}, "\x06"});
        return Outcome{};
      },
      [&] {
        Outcome o;
        o.ok = dsz::ymodem_send(line.a(), &source, offered("w.dat", 200), xy_test::fast_options(), nullptr, &o.reason);
        return o;
      },
      &script, &sent);
  EXPECT_TRUE(sent.ok) << sent.reason;
  std::string first(128, '\0');
  // 28 counts the 5 letters of the name, the NUL and 22 characters of size, time and mode. The
  // literal is split so that \0 does not swallow the digits of 200.
  const std::string fields = std::string("w.dat\0" "200 14524770400 100644", 28);
  first.replace(0, fields.size(), fields);
  // Nothing came in the pauses before the asks ('|'), and nothing twice.
  EXPECT_TRUE(heard == block(0, first) + "|" + block(1, padded.substr(0, 128)) + block(2, padded.substr(128)) +
                           "\x04|" + block(0, std::string(128, '\0')))
      << heard.size();
}

TEST(YmodemSender, RefusesWhatItCannotSendWhole) {
  // The first name cannot fit even a 1K block 0. The second file offers 5000 bytes while its
  // source holds 3000, which shows only when the source runs out.
  struct Case {
    const char* name;
    dsz::OfferedFile file;
    std::string data;
    std::string reason;
  } cases[] = {
      {"a name too long for block 0", offered(std::string(1100, 'n'), 10), xy_test::payload(10),
       "the file's name is too long for YModem"},
      {"a file shorter than its size", offered("short", 5000), xy_test::payload(3000),
       "the file ended at 3000 of its 5000 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryLine line;
    MemorySink sink;
    Pair pair;
    run_pair(line.a(), line.b(), c.file, c.data, xy_test::fast_options(), &pair, &sink);
    EXPECT_FALSE(pair.sent.ok);
    EXPECT_EQ(pair.sent.reason, c.reason);
    // The sender must end with a cancel, so that the receiver stops as well and does not report a
    // file.
    EXPECT_TRUE(ends_with_cancel(line.written_by_a()));
    EXPECT_FALSE(pair.received.ok);
  }
}

}  // namespace
