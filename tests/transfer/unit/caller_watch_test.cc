// What the relay sees in the caller's bytes: a cancel, a refused file, an
// XModem sender's first block; in pieces of any size.

#include "transfer/caller_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dsz::CallerWatch;

// Five CAN bytes are the shortest run that counts as a cancel below: four do not, nor do two runs
// of four with an x between them, so the count starts again at any other byte.
const std::string kCans(5, '\x18');

struct Transfer {
  const char* what;
  bool send;
  bool streamed;
};
const Transfer kZModemSend{"ZModem send", true, true};
const Transfer kZModemReceive{"ZModem receive", false, true};
const Transfer kXModemSend{"XModem send", true, false};
const Transfer kXModemReceive{"XModem receive", false, false};

// The watch after `bytes`, fed in pieces of `piece` bytes.
CallerWatch watched(const Transfer& t, const std::string& bytes, std::size_t piece,
                    bool awaiting_block = false) {
  CallerWatch w(t.send, t.streamed);
  // The last piece may be short: the five CANs in pieces of three arrive as three, then two. A
  // `piece` of 0 would never advance `at`, so callers must pass at least 1.
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    w.take(bytes.data() + at, std::min(piece, bytes.size() - at), awaiting_block);
  }
  return w;
}

TEST(CallerWatch, FiveCansInARowCancelExceptInAnXModemOrYModemUpload) {
  struct Case {
    const Transfer* transfer;
    std::string bytes;
    bool cancelled;
  };
  // ZModem sends escape CAN inside data, so a run of them can only be a cancel. XModem and YModem
  // blocks carry file bytes as they are, so ten CANs in an upload may be plain data and must not
  // end it.
  const Case cases[] = {
      {&kZModemSend, kCans, true},
      {&kZModemReceive, "data" + kCans + "more", true},
      {&kXModemSend, kCans, true},
      {&kXModemReceive, kCans + kCans, false},
      {&kZModemSend, std::string(4, '\x18'), false},
      {&kZModemSend, std::string(4, '\x18') + "x" + std::string(4, '\x18'), false},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
      EXPECT_EQ(watched(*c.transfer, c.bytes, piece).cancelled(), c.cancelled)
          << c.transfer->what << " " << c.bytes.size() << " bytes in pieces of " << piece;
    }
  }
}

TEST(CallerWatch, SeesAZskipInEveryHeaderFormOnlyInAZModemSend) {
  // The literal is broken after \x18 because a hex escape takes every hex digit that follows, and
  // the B and the digits after it would be read as part of the escape.
  const std::string kZrinitHex("**\x18" "B0100000023be50\r\n");
  struct Case {
    const char* what;
    const Transfer* transfer;
    std::string bytes;
    bool skipped;
  };
  // ZSKIP is frame type 5: the digits 05 in a hex header, the byte 0x05 in a binary one, or CAN
  // and E when escaped, as 0x05 ^ 0x40 is 0x45. In B1005 the type digits are 10, so the 05 after
  // them must not match. The plain binary rows give their length, 8, because a C string would stop
  // at the first zero.
  const Case cases[] = {
      {"hex", &kZModemSend, "**\x18" "B0500000000", true},
      {"binary", &kZModemSend, std::string("*\x18" "A\x05\0\0\0\0", 8), true},
      {"binary 32", &kZModemSend, std::string("*\x18" "C\x05\0\0\0\0", 8), true},
      {"binary, escaped", &kZModemSend, "*\x18" "A\x18" "E", true},
      {"binary 32, escaped", &kZModemSend, "*\x18" "C\x18" "E", true},
      {"after a ZRINIT", &kZModemSend, kZrinitHex + "**\x18" "B05", true},
      {"a ZRINIT alone", &kZModemSend, kZrinitHex, false},
      {"ZSKIP's bytes not at a header's start", &kZModemSend, "*\x18" "B1005", false},
      {"in a receive", &kZModemReceive, "**\x18" "B0500000000", false},
      {"in an XModem send", &kXModemSend, "**\x18" "B0500000000", false},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{100}}) {
      EXPECT_EQ(watched(*c.transfer, c.bytes, piece).skipped(), c.skipped)
          << c.what << " in pieces of " << piece;
    }
  }
}

TEST(CallerWatch, AnXModemSenderBeginsWithABlockAnEndOrACancel) {
  struct Case {
    std::string bytes;
    bool awaiting;
    bool seen;
  };
  // A block starts with 0x01 or 0x02, 0x04 ends the transfer and 0x18 cancels it. Bytes before one
  // of these do not hide it, but 0x15 is a receiver's byte and does not count. The same 0x01 is
  // ignored while no block is awaited.
  const Case cases[] = {
      {"\x01", true, true},  {"\x02", true, true}, {"\x04", true, true},
      {"\x18", true, true},  {"\x15" "C\r", true, false}, {"junk\x01", true, true},
      {"\x01", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(watched(kXModemReceive, c.bytes, 1, c.awaiting).block_seen(), c.seen)
        << static_cast<int>(c.bytes[0]) << (c.awaiting ? " awaited" : " not awaited");
  }
}

}  // namespace
