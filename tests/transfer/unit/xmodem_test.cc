// XModem over two joined ports in memory: our sender against our
// receiver at the sizes around the block lengths, in both check modes
// and both block lengths; over a line that damages, loses or stalls; with
// cancels from either end; and each end against a scripted peer that
// breaks the rules.

#include "transfer/xmodem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/memory_files.h"
#include "tests/support/memory_port.h"
#include "tests/transfer/unit/xy_harness.h"
#include "transfer/crc.h"
#include "transfer/xmodem_block.h"

namespace {

using test_support::MemoryLine;
using test_support::MemorySink;
using test_support::MemorySource;
using xy_test::block;
using xy_test::ends_with_cancel;
using xy_test::FailingSink;
using xy_test::next_byte;
using xy_test::Outcome;
using xy_test::play_receiver;
using xy_test::play_sender;
using xy_test::Reply;
using xy_test::spoiled;

// What one run of both ends leaves behind. The outcomes and the two progress records are filled
// during the run; `arrived` is copied from the sink afterwards, also when the transfer failed, so
// a test can look at a partial file. The progress records sit here because the transfer functions
// get pointers to them, so the Pair must outlive the run.
struct Pair {
  Outcome sent;
  Outcome received;
  std::string arrived;
  xy_test::SeenProgress send_progress;
  xy_test::SeenProgress receive_progress;
};

// Sends `data` from end a to end b of `line` (the ports may be wrapped).
void run_pair(dsz::LinePort* a, dsz::LinePort* b, const std::string& data, const dsz::XyOptions& options,
              Pair* pair) {
  MemorySource source(data);
  MemorySink sink;
  dsz::OfferedFile file;
  file.size = data.size();
  file.size_known = true;
  // The two ends have to run together: the sender waits to be asked before its first block, and
  // the receiver waits for blocks. Run one after the other, the first would wait until its tries
  // ran out.
  xy_test::run_both(
      [&] {
        Outcome o;
        o.ok = dsz::xmodem_send(a, &source, file, options, &pair->send_progress, &o.reason);
        return o;
      },
      [&] {
        Outcome o;
        o.ok = dsz::xmodem_receive(b, &sink, options, &pair->receive_progress, &o.reason);
        return o;
      },
      &pair->sent, &pair->received);
  // The sink belongs to this function and is read once both ends have finished, so no end is still
  // writing to it.
  pair->arrived = sink.data();
}

// Drops every 'C' the receiver sends, so that it must fall back to the
// checksum.
std::string without_crc_asks(const std::string& piece, std::uint64_t) {
  // An empty result means that the whole piece is lost. Other bytes pass unchanged, since the NAK
  // that asks for the checksum and the later ACKs must still reach the sender.
  std::string out;
  for (char c : piece)
    if (c != 'C') out.push_back(c);
  return out;
}

TEST(XmodemInMemory, EverySizeArrivesWholeInUnitsOf128) {
  // Sizes just below, at and just above both block lengths show the padding at its extremes. The
  // last one takes more than 3000 blocks even at 1K, so the one-byte block number wraps past 255
  // many times.
  const std::vector<std::size_t> sizes = {0, 1, 127, 128, 129, 1023, 1024, 1025, 3 * 1024 * 1024 + 77};
  for (bool long_blocks : {false, true}) {
    for (bool checksum : {false, true}) {
      for (std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size) + (long_blocks ? ", 1K" : ", 128") +
                     (checksum ? ", checksum" : ", CRC-16"));
        MemoryLine line;
        // The receiver is on end b, so its asks travel from b to a. The filter has to be in place
        // before the run, as the first 'C' goes out at the start.
        if (checksum) line.damage_b_to_a(without_crc_asks);
        const std::string data = xy_test::payload(size);
        Pair pair;
        run_pair(line.a(), line.b(), data, xy_test::fast_options(long_blocks), &pair);
        EXPECT_TRUE(pair.sent.ok) << pair.sent.reason;
        EXPECT_TRUE(pair.received.ok) << pair.received.reason;
        // XModem carries no file length, so the receiver cannot strip the padding and the expected
        // data is the padded form. A file of 1025 bytes arrives as 1152, nine units of 128, with
        // either block length.
        EXPECT_TRUE(pair.arrived == xy_test::padded(data));
        // The two ends count differently: the sender reports file bytes without padding, the
        // receiver what it stored. For 129 bytes that is 129 against 256.
        EXPECT_EQ(pair.send_progress.done_, size);
        EXPECT_EQ(pair.receive_progress.done_, xy_test::padded(data).size());
        EXPECT_FALSE(pair.send_progress.went_back_ || pair.receive_progress.went_back_);
        // The first byte the receiver sent asked for CRC-16; without
        // an answer it asked for the checksum.
        const std::string asks = line.written_by_b();
        // Stops here if the receiver wrote nothing, because the next check reads the first byte.
        // The record holds what the receiver wrote before the line dropped anything, so the lost
        // 'C's are still in it.
        ASSERT_FALSE(asks.empty());
        EXPECT_EQ(asks[0], 'C');
        if (checksum) {
          EXPECT_EQ(asks.substr(0, 4), "CCC\x15");
        }
      }
    }
  }
}

// The 1K sender sends the tail of 896 bytes or fewer in 128-byte
// blocks: the fewest pad bytes.
TEST(XmodemInMemory, LongBlockSenderSendsItsTailInShortBlocks) {
  // 0x02 starts a 1K block and 0x01 a 128-byte one. Of 2178 bytes, two 1K blocks take 2048 and the
  // other 130 need two short blocks. 897 bytes would need eight short blocks, as much data as one
  // long block, so it goes as 1K; 896 fits exactly into seven short ones.
  struct Case {
    std::size_t size;
    std::string starts;  // the first byte of each block, in order
  } cases[] = {
      {1024, "\x02"}, {1025, "\x02\x01"}, {897, "\x02"}, {896, "\x01\x01\x01\x01\x01\x01\x01"},
      {2048 + 130, "\x02\x02\x01\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    MemoryLine line;
    Pair pair;
    run_pair(line.a(), line.b(), xy_test::payload(c.size), xy_test::fast_options(true), &pair);
    // Walking the wire makes sense only for a finished transfer, so a failed one stops the test
    // here.
    ASSERT_TRUE(pair.received.ok) << pair.received.reason;
    const std::string wire = line.written_by_a();
    std::string starts;
    // Steps from block start to block start: three header bytes, the data and two CRC bytes make
    // 1029 or 133. Data is jumped over, so a 0x04 inside it is not taken for the EOT. The strides
    // hold for CRC-16 only; a checksum block is one byte shorter.
    for (std::size_t at = 0; at < wire.size() && wire[at] != '\x04'; at += wire[at] == '\x02' ? 1029 : 133)
      starts.push_back(wire[at]);
    EXPECT_EQ(starts, c.starts);
    EXPECT_TRUE(pair.arrived == xy_test::padded(xy_test::payload(c.size)));
  }
}

// A line that damages one byte in every 64 KiB toward the receiver, one
// that loses an answer (the block comes again: acknowledged, dropped),
// and one that stalls longer than the receiver waits for a block.
TEST(XmodemInMemory, RecoversFromDamageLossAndStalls) {
  const std::size_t kLarge = 2 * 1024 * 1024 + 300;
  struct Case {
    const char* name;
    std::size_t size;
    std::function<void(MemoryLine*)> spoil;
  } cases[] = {
      {"a byte in every 64 KiB flipped", kLarge,
       [](MemoryLine* l) {
         l->damage_a_to_b([](const std::string& piece, std::uint64_t offset) {
           std::string out = piece;
           for (std::uint64_t at = (offset + 65535) / 65536 * 65536 + 1000; at < offset + piece.size(); at += 65536)
             out[static_cast<std::size_t>(at - offset)] =
                 static_cast<char>(out[static_cast<std::size_t>(at - offset)] ^ 0x5A);
           return out;
         });
       }},
      {"a byte in every 64 KiB lost", 300 * 1024,
       [](MemoryLine* l) {
         l->damage_a_to_b([](const std::string& piece, std::uint64_t offset) {
           std::string out = piece;
           // Goes from the back so that erasing one byte does not shift the positions still to be
           // looked at. The test comes before the decrement, which lets the unsigned counter reach
           // offset 0 and stop. The bytes dropped are those at 4321, 69857, 135393 and so on, each
           // leaving its block one byte short.
           for (std::uint64_t at = offset + piece.size(); at-- > offset;)
             if (at % 65536 == 4321) out.erase(static_cast<std::size_t>(at - offset), 1);
           return out;
         });
       }},
      {"the receiver's fifth answer lost", kLarge,
       [](MemoryLine* l) {
         l->damage_b_to_a([](const std::string& piece, std::uint64_t offset) {
           // Offsets count from 0 and the receiver's first byte is its 'C', so offset 5 is the ACK
           // of block 5. The sender cannot tell this loss from a lost block and sends block 5
           // again.
           return offset == 5 ? std::string() : piece;
         });
       }},
      {"the receiver's answers turned to noise once", kLarge,
       [](MemoryLine* l) {
         l->damage_b_to_a([](const std::string& piece, std::uint64_t offset) {
           // Offset 9 is the ACK of block 9. It becomes one CAN followed by another byte, which
           // must not count as a cancel, since that takes two CANs in a row.
           return offset == 9 ? std::string("\x18x") : piece;
         });
       }},
      {"a stall longer than a block's wait", kLarge, [](MemoryLine* l) { l->stall_a_to_b(200000, 1600); }},
      {"the answers stalled", kLarge, [](MemoryLine* l) { l->stall_b_to_a(40, 1600); }},
  };
  for (const Case& c : cases) {
    for (bool long_blocks : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (long_blocks ? ", 1K" : ", 128"));
      MemoryLine line;
      // The damage is set on a fresh line before anything is sent, so its offsets count from the
      // first byte of this transfer.
      c.spoil(&line);
      Pair pair;
      const std::string data = xy_test::payload(c.size);
      run_pair(line.a(), line.b(), data, xy_test::fast_options(long_blocks), &pair);
      EXPECT_TRUE(pair.sent.ok) << pair.sent.reason;
      EXPECT_TRUE(pair.received.ok) << pair.received.reason;
      // Comparing the whole content also catches a repeated block stored twice or a damaged one
      // let through, which the two success flags alone would not show.
      EXPECT_TRUE(pair.arrived == xy_test::padded(data));
    }
  }
}

// Either end gives up partway with CAN CAN: the other stops, says so,
// and sends nothing after it (no cancel of its own).
TEST(XmodemInMemory, CancelFromEitherEndStopsTheOther) {
  struct Case {
    bool sender_cancels;
    // The file is 1024 bytes in 128-byte blocks, so eight blocks of 133 wire bytes come before the
    // EOT. The receiver writes one 'C' and one ACK for each block: 6 bytes reach the fifth ACK,
    // and 9 reach the last block's ACK, leaving the EOT's ACK as the next byte.
    std::uint64_t after;  // bytes that end writes before it cancels
    bool whole;           // the file had arrived whole at the receiver
  } cases[] = {
      {true, 0, false},        // instead of the first block
      {true, 133 * 5, false},  // after five blocks
      {true, 133 * 8, false},  // instead of the EOT
      {false, 0, false},       // instead of asking
      {false, 1, false},       // instead of the first ACK
      {false, 6, false},       // after five blocks
      {false, 9, true},        // instead of the EOT's ACK: every byte is there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sender_cancels ? "sender" : "receiver") + " cancels after " +
                 std::to_string(c.after));
    xy_test::CancellingLine line(c.sender_cancels, c.after);
    Pair pair;
    run_pair(line.sender(), line.receiver(), xy_test::payload(1024), xy_test::fast_options(), &pair);
    EXPECT_FALSE(pair.sent.ok);
    // In the last case the ends disagree: the receiver holds the complete file and reports
    // success, while the sender, cancelled in place of the final ACK, reports failure.
    EXPECT_EQ(pair.received.ok, c.whole);
    // The reason is checked at the end that did not cancel, as that is the one which must
    // recognise the CAN CAN.
    const Outcome& other = c.sender_cancels ? pair.received : pair.sent;
    EXPECT_EQ(other.reason, c.sender_cancels ? "the sender cancelled" : "the receiver cancelled");
    EXPECT_FALSE(ends_with_cancel(line.written_by_the_other()));
  }
}

// Plays a fixed list of pieces as the sender and checks the real receiver in four ways: its
// result, what reached the sink, its answers, and whether it cancelled.
TEST(XmodemReceiver, JudgesWhatASenderSends) {
  const std::string one = xy_test::payload(128);
  const std::string two = xy_test::payload(1024).substr(0, 128);
  const std::string cans(128, '\x18');
  const std::string eot = "\x04";
  // Twelve copies are one block to be stored and eleven repeats, enough to pass the ten named in
  // the expected reason before the script runs out. The eleven damaged copies below likewise
  // exceed ten.
  std::vector<std::string> repeats(12, block(1, one));
  // The number given to `spoiled` is a position in the block. Data fills 3 to 130, so 60 and 70
  // hit data, 2 is the complement of the block number and 132 the last byte of the CRC.
  std::vector<std::string> damaged(11, spoiled(block(1, one), 60));
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    bool ok;
    std::string reason;    // on failure
    std::string arrived;   // what the sink holds
    // Starts with the 'C' that asks for the file, then holds one byte per answer: "C\x06\x06" is
    // the ask, the ACK of block 1 and the ACK of the EOT. 0x15 marks a block asked for again. Left
    // empty, it is not compared.
    std::string answers;   // the receiver's answers, when they matter
    bool cancels;          // the receiver sent the cancel
  } cases[] = {
      {"one block", {block(1, one), eot}, true, "", one, "C\x06\x06", false},
      {"a repeat is acknowledged and dropped", {block(1, one), block(1, one), block(2, two), eot}, true, "",
       one + two, "C\x06\x06\x06\x06", false},
      {"128 and 1K blocks mixed", {block(1, one), block(2, xy_test::payload(1024)), block(3, two), eot}, true, "",
       one + xy_test::payload(1024) + two, "", false},
      {"CANs inside a block are data", {block(1, cans), eot}, true, "", cans, "C\x06\x06", false},
      {"a lone CAN before a block is noise", {block(1, one), "\x18" + block(2, two), eot}, true, "", one + two,
       "C\x06\x06\x06", false},
      {"a damaged block is asked for again", {block(1, one), spoiled(block(2, two), 70), block(2, two), eot},
       true, "", one + two, "C\x06\x15\x06\x06", false},
      {"a bad complement is asked for again", {block(1, one), spoiled(block(2, two), 2), block(2, two), eot},
       true, "", one + two, "C\x06\x15\x06\x06", false},
      {"a damaged CRC is asked for again", {block(1, one), spoiled(block(2, two), 132), block(2, two), eot},
       true, "", one + two, "C\x06\x15\x06\x06", false},
      {"a block cut short is asked for again", {block(1, one), block(2, two).substr(0, 50), block(2, two), eot},
       true, "", one + two, "C\x06\x15\x06\x06", false},
      {"an EOT with bytes behind it was a damaged block",
       {block(1, one), "\x04" + block(2, two).substr(1), block(2, two), eot}, true, "", one + two,
       "C\x06\x15\x06\x06", false},
      {"a block out of order", {block(1, one), block(3, two)}, false, "the blocks lost their order", one, "", true},
      {"the first block numbered 0", {block(0, one)}, false, "the blocks lost their order", "", "", true},
      {"a block repeated without end", repeats, false, "block 1 came again 10 times", one, "", true},
      {"a block damaged every time", damaged, false, "block 1 came damaged 10 times", "", "", true},
      {"CAN CAN where a block begins", {block(1, one), "\x18\x18"}, false, "the sender cancelled", one, "",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryLine line;
    MemorySink sink;
    std::string answers;
    Outcome script;
    Outcome received;
    xy_test::run_both([&] { answers = play_sender(line.a(), c.pieces); return Outcome{}; },
                      [&] {
                        Outcome o;
                        o.ok = dsz::xmodem_receive(line.b(), &sink, xy_test::fast_options(), nullptr, &o.reason);
                        // A failed receiver answers nothing more, though the script may still have
                        // pieces left. The hang-up comes after the receive call has returned, so
                        // the cancel has already been written when the line closes.
                        if (!o.ok) line.hang_up_b();
                        return o;
                      },
                      &script, &received);
    EXPECT_EQ(received.ok, c.ok) << received.reason;
    if (!c.ok) {
      // Compares just the beginning, so the receiver may add detail after the text given in the
      // case.
      EXPECT_EQ(received.reason.substr(0, c.reason.size()), c.reason);
    }
    // Checked after failures too: blocks accepted before the error stay in the sink, and the
    // faulty one must not be there.
    EXPECT_TRUE(sink.data() == c.arrived);
    if (!c.answers.empty()) {
      EXPECT_EQ(answers, c.answers);
    }
    EXPECT_EQ(ends_with_cancel(line.written_by_b()), c.cancels);
  }
}

// Three asks for CRC-16 unanswered, the receiver asks for the checksum
// and takes checksum blocks; a sender that never answers at all is given
// up after the asks run out, with a cancel.
TEST(XmodemReceiver, FallsBackToTheChecksumThenGivesUp) {
  dsz::XyOptions options = xy_test::fast_options();
  options.block_timeout_ms = 150;
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "a silent sender" : "a checksum sender");
    MemoryLine line;
    MemorySink sink;
    const std::string data = xy_test::payload(128);
    Outcome script;
    Outcome received;
    xy_test::run_both(
        [&] {
          int c;
          // Discards the CRC-16 asks until the NAK arrives. A negative value, no byte within five
          // seconds, also ends the loop, so it cannot hang. With a silent sender the condition
          // fails at once and nothing is read.
          while (!silent && (c = next_byte(line.a(), 5000)) >= 0 && c != 0x15) {
          }
          if (silent) return Outcome{};
          const std::string first = block(1, data, false) ;
          line.a()->write(reinterpret_cast<const unsigned char*>(first.data()), first.size());
          // Waits for the block's answer before sending the EOT, as XModem takes turns. The value
          // is not looked at, because the receiver's own result shows whether the block was taken.
          next_byte(line.a(), 5000);
          line.a()->write(reinterpret_cast<const unsigned char*>("\x04"), 1);
          next_byte(line.a(), 5000);
          return Outcome{};
        },
        [&] {
          Outcome o;
          o.ok = dsz::xmodem_receive(line.b(), &sink, options, nullptr, &o.reason);
          return o;
        },
        &script, &received);
    const std::string asked = line.written_by_b();
    EXPECT_EQ(asked.substr(0, 4), "CCC\x15");
    if (silent) {
      EXPECT_FALSE(received.ok);
      EXPECT_EQ(received.reason, "no block came, asked 10 times");
      // Three 'C's and seven NAKs make up the ten asks named in the reason. The cancel follows
      // them in the same record.
      EXPECT_EQ(asked.substr(0, 10), "CCC\x15\x15\x15\x15\x15\x15\x15");
      EXPECT_TRUE(ends_with_cancel(asked));
    } else {
      EXPECT_TRUE(received.ok) << received.reason;
      EXPECT_TRUE(sink.data() == data);
    }
  }
}

// The sink decides: it may refuse the file, hold part of one (XModem
// cannot resume, so that is refused too), or run out of room.  Each ends
// with the receiver's cancel and the sink's reason; the sender stops.
TEST(XmodemReceiver, SinkRefusalsAndFailuresCancel) {
  struct Case {
    const char* name;
    // Builds a new sink for the case when it runs. Returning the base type lets a FailingSink
    // stand beside plain ones, and the caller owns the result.
    std::function<std::unique_ptr<MemorySink>()> make;
    std::string reason;
  } cases[] = {
      {"refused", [] { auto s = std::make_unique<MemorySink>(); s->refuse("no room for uploads"); return s; },
       "no room for uploads"},
      {"part held", [] { return std::make_unique<MemorySink>("part"); }, "XModem cannot resume a file partway"},
      {"disk full", [] { return std::unique_ptr<MemorySink>(new FailingSink(1000)); }, "the disk is full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryLine line;
    auto sink = c.make();
    // 5000 bytes are well over the 1000 given to the FailingSink, so that case fails in the middle
    // of the transfer, while the other two are turned down because of the sink's state at the
    // start.
    MemorySource source(xy_test::payload(5000));
    Outcome sent;
    Outcome received;
    xy_test::run_both(
        [&] {
          Outcome o;
          // The file description is left at its defaults, unlike in `run_pair`, so the sender
          // works from the source without being given a size. A null progress pointer is accepted.
          o.ok = dsz::xmodem_send(line.a(), &source, dsz::OfferedFile{}, xy_test::fast_options(), nullptr,
                                  &o.reason);
          return o;
        },
        [&] {
          Outcome o;
          o.ok = dsz::xmodem_receive(line.b(), sink.get(), xy_test::fast_options(), nullptr, &o.reason);
          return o;
        },
        &sent, &received);
    EXPECT_FALSE(received.ok);
    EXPECT_EQ(received.reason, c.reason);
    EXPECT_TRUE(ends_with_cancel(line.written_by_b()));
    EXPECT_FALSE(sent.ok);
    EXPECT_EQ(sent.reason, "the receiver cancelled");
  }
}

// The reverse of the receiver's table: the answers are scripted and the real sender is checked by
// its result, its reason and the exact bytes it wrote.
TEST(XmodemSender, FollowsTheReceiversAnswers) {
  const std::string one = xy_test::payload(256).substr(0, 128);
  const std::string two = xy_test::payload(256).substr(128);
  const std::string eot = "\x04";
  // Ten CANs followed by ten backspaces. In the "never asked" case this must be all that the
  // sender wrote, so no block may go out unasked.
  const std::string cancel = std::string(10, '\x18') + std::string(10, '\x08');
  // The 'C' brings the first try of block 1 and each of the next nine NAKs another, which makes
  // ten. The tenth NAK finds the tries used up, so eleven replies are exactly enough.
  std::vector<Reply> naks(11, "\x15");
  naks[0] = "C";
  struct Case {
    const char* name;
    // One entry may hold several bytes, sent together. The case with an ACK and a 'C' writes them
    // as two adjacent literals because 'C' is a hex digit and "\x06C" would be read as a single
    // escape.
    std::vector<Reply> answers;
    bool ok;
    std::string reason;
    std::string heard;  // what the sender wrote, when it matters
  } cases[] = {
      {"CRC-16 asked", {"C", "\x06", "\x06", "\x06"}, true, "", block(1, one) + block(2, two) + eot},
      {"checksum asked", {"\x15", "\x06", "\x06", "\x06"}, true, "",
       block(1, one, false) + block(2, two, false) + eot},
      {"a C before the first ACK asks for CRC-16 and the block again",
       {"\x15", "C", "\x06", "\x06", "\x06"}, true, "",
       block(1, one, false) + block(1, one) + block(2, two) + eot},
      {"a C after the first ACK is nothing", {"C", "\x06" "C", "\x06", "\x06"}, true, "",
       block(1, one) + block(2, two) + eot},
      {"a NAK has the block again", {"C", "\x15", "\x06", "\x06", "\x06"}, true, "",
       block(1, one) + block(1, one) + block(2, two) + eot},
      {"a NAK to the EOT has it again", {"C", "\x06", "\x06", "\x15", "\x06"}, true, "",
       block(1, one) + block(2, two) + eot + eot},
      {"an ask after the EOT means it was taken (its ACK lost)", {"C", "\x06", "\x06", "C"}, true, "",
       block(1, one) + block(2, two) + eot},
      {"noise and a lone CAN before the answer", {"C", "x\x18\x06", "\x06", "\x06"}, true, "",
       block(1, one) + block(2, two) + eot},
      {"CAN CAN while it waits to start", {"\x18\x18"}, false, "the receiver cancelled", ""},
      {"CAN CAN as an answer", {"C", "\x18\x18"}, false, "the receiver cancelled", block(1, one)},
      {"NAKs without end", naks, false, "block 1 was not acknowledged after 10 tries", ""},
      {"never asked", {}, false, "the receiver never asked for the file", cancel},
  };
  dsz::XyOptions options = xy_test::fast_options();
  // Limits how long the sender waits for the first ask, which keeps the "never asked" case short.
  options.start_timeout_ms = 400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryLine line;
    MemorySource source(one + two);
    std::string heard;
    Outcome script;
    Outcome sent;
    xy_test::run_both(
        [&] {
          heard = play_receiver(line.b(), c.answers);
          return Outcome{};
        },
        [&] {
          Outcome o;
          o.ok = dsz::xmodem_send(line.a(), &source, dsz::OfferedFile{}, options, nullptr, &o.reason);
          return o;
        },
        &script, &sent);
    EXPECT_EQ(sent.ok, c.ok) << sent.reason;
    // An exact comparison, so on success the sender must leave the reason empty.
    EXPECT_EQ(sent.reason, c.reason);
    if (!c.heard.empty()) {
      EXPECT_TRUE(heard == c.heard) << heard.size();
    }
    // The sender cancels when it gives up by itself, but not when the receiver cancelled first.
    // This is worked out from the word "cancelled" in the expected reason, so a new case with that
    // word in its reason is taken as one where the sender stays quiet.
    EXPECT_EQ(ends_with_cancel(heard), !c.ok && c.reason.find("cancelled") == std::string::npos);
  }
}

}  // namespace
