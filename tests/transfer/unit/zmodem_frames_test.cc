// ZModem's framing: what each line kind escapes, headers as peers write
// them, and the reader's tolerance of what real peers and lines add.

#include "transfer/zmodem_frames.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/bytes_port.h"
#include "transfer/line_escapes.h"

namespace {

using dsz::ZHeader;
using dsz::ZRead;
using test_support::BytesPort;

// Takes ints so that values above 0x7F can be written in a list without a cast at each one; the
// narrowing to char happens here.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int c : list) s.push_back(static_cast<char>(c));
  return s;
}

// Makes a new encoder for each call, so what the previous call ended with cannot affect this one.
// That matters because the escaping of CR depends on the byte sent before it.
std::string encoded(const dsz::EscapeSet& set, const std::string& data) {
  dsz::ZdleEncoder enc(set);
  std::string out;
  enc.encode(reinterpret_cast<const unsigned char*>(data.data()), data.size(), &out);
  return out;
}

// Returns the escaped data, then ZDLE and the end byte, then the CRC, of two or four bytes before
// escaping. With no set given, only the protocol's minimum is escaped.
std::string subpacket(const std::string& data, unsigned char end, bool crc32, const dsz::EscapeSet& set = {}) {
  dsz::ZdleEncoder enc(set);
  std::string out;
  dsz::put_subpacket(reinterpret_cast<const unsigned char*>(data.data()), data.size(), end, crc32, &enc, &out);
  return out;
}

std::string hex_header(const ZHeader& h) {
  std::string out;
  dsz::put_hex_header(h, &out);
  return out;
}

// Escapes with the default set. When no header byte needs an escape, the type is at index 3 and
// the position at 4 to 7, which the damaged-header test counts on.
std::string binary_header(const ZHeader& h, bool crc32) {
  dsz::ZdleEncoder enc;
  std::string out;
  dsz::put_binary_header(h, crc32, &enc, &out);
  return out;
}

// Which bytes each line kind sends escaped.
TEST(ZdleEncoder, EachLineKindEscapesWhatItNeeds) {
  struct Case {
    const char* line;
    dsz::LineEscapes escapes;
    bool escctl;
    std::string escaped;  // escaped on their own
    std::string plain;    // sent as they are
  };
  // ZDLE, then DLE, XON and XOFF, each of these three also with bit 7 set. 0x98, ZDLE with bit 7,
  // is not among them and goes plain on a raw line.
  const std::string minimum = bytes({0x18, 0x10, 0x90, 0x11, 0x91, 0x13, 0x93});
  const std::string others = bytes({0x00, 0x01, 0x0A, 0x0D, 0x1B, 0x7F, 0x8A, 0x8D, 0x98, 0xFF, 'A'});
  dsz::LineEscapes hosted;
  hosted.hosted = true;
  dsz::LineEscapes no_ff;
  no_ff.ff_unsafe = true;
  dsz::LineEscapes refused;
  refused.controls_unsafe = true;
  const Case cases[] = {
      {"raw", {}, false, minimum, others},
      {"raw, receiver asks ESCCTL", {}, true, minimum + bytes({0x00, 0x01, 0x0A, 0x0D, 0x1B, 0x8A, 0x8D, 0x98}),
       bytes({0x7F, 0xFF, 'A'})},
      {"hosted", hosted, false, bytes({0x18, 0x11, 0x91, 0x13, 0x93, 0x0A, 0x0D}),
       bytes({0x00, 0x01, 0x10, 0x90, 0x1B, 0x7F, 0x8A, 0x8D, 0x98, 0xFF})},
      {"hosted, receiver asks ESCCTL", hosted, true, minimum + bytes({0x00, 0x0A, 0x0D, 0x8A, 0x8D}),
       bytes({0x7F, 0xFF, 'A'})},
      {"0xFF unsafe", no_ff, false, minimum + bytes({0x7F, 0xFF}), bytes({0x00, 0x0A, 0x0D, 0x98, 'A'})},
      {"controls unsafe", refused, false, minimum + bytes({0x00, 0x0A, 0x0D, 0x98}), bytes({0x7F, 0xFF, 'A'})},
  };
  for (const Case& c : cases) {
    // Joins what the line needs with what the receiver asked for, so a byte is escaped when either
    // one calls for it.
    const dsz::EscapeSet set = dsz::sender_escapes(c.escapes, c.escctl);
    // Each byte is encoded alone, so CR in the plain lists is a CR with no '@' before it.
    for (char ch : c.escaped) {
      const std::string got = encoded(set, std::string(1, ch));
      ASSERT_EQ(got.size(), 2u) << c.line << ": byte " << (ch & 0xFF);
      EXPECT_EQ(got[0], 0x18) << c.line;
    }
    for (char ch : c.plain) EXPECT_EQ(encoded(set, std::string(1, ch)), std::string(1, ch)) << c.line << ": " << (ch & 0xFF);
  }
  // An escape is ZDLE and the byte XOR 0x40: 0x18 becomes 0x58 and 0x91 becomes 0xD1.
  EXPECT_EQ(encoded({}, bytes({0x18, 0x91})), bytes({0x18, 0x58, 0x18, 0xD1}));
  // These two have letters of their own, because XOR 0x40 would give 0x3F and 0xBF, which lie
  // outside the range of ordinary escapes.
  EXPECT_EQ(encoded(dsz::sender_escapes(no_ff, false), bytes({0x7F, 0xFF})), bytes({0x18, 'l', 0x18, 'm'}));
}

TEST(ZdleEncoder, CrIsEscapedOnlyAfterAnAt) {
  EXPECT_EQ(encoded({}, "a\r"), "a\r");
  EXPECT_EQ(encoded({}, "@\r"), bytes({'@', 0x18, 0x4D}));
  // The rule ignores bit 7: 0xC0 is '@' and 0x8D is CR with that bit set, and 0x8D XOR 0x40 is
  // 0xCD.
  EXPECT_EQ(encoded({}, bytes({0xC0, 0x8D})), bytes({0xC0, 0x18, 0xCD}));
  // An escaped NUL puts '@' on the line too.
  dsz::EscapeSet all;
  all.all_controls = true;
  EXPECT_EQ(encoded(all, bytes({0x00, 'x'})), bytes({0x18, 0x40, 'x'}));
  // A NUL sent bare puts no '@' on the line, so the CR after it stays plain. The length is given
  // because the literal holds a NUL.
  EXPECT_EQ(encoded({}, std::string("\0\r", 2)), std::string("\0\r", 2));
}

// Bytes as lrzsz writes them, measured.
TEST(ZHeaders, MatchWhatLrzszWrites) {
  // The literal is split after \x18 because a hex escape would otherwise swallow the 'B' and the
  // digits after it. The digits are the type 01, four flag bytes with the first flag byte written
  // last, and the CRC be50.
  EXPECT_EQ(hex_header(ZHeader::flags(dsz::kZRInit, 0x23)), "**\x18" "B0100000023be50\r\x8a\x11");
  EXPECT_EQ(hex_header(ZHeader::flags(dsz::kZRInit, 0x63)), "**\x18" "B0100000063f694\r\x8a\x11");
  EXPECT_EQ(hex_header(ZHeader::at(dsz::kZRqInit, 0)), "**\x18" "B00000000000000\r\x8a\x11");
  EXPECT_EQ(binary_header(ZHeader::at(dsz::kZFile, 0), true),
            bytes({0x2A, 0x18, 0x43, 0x04, 0x00, 0x00, 0x00, 0x00, 0xDD, 0x51, 0xA2, 0x33}));
  // The length counts 10 bytes for the name and its NUL, 30 for the text and 1 for the closing
  // NUL. The split keeps \0 from taking the digits of 300 into an octal escape.
  const std::string info("hello.txt\0" "300 15316107325 100644 0 1 300\0", 41);
  const std::string sub = subpacket(info, dsz::kZCrcW, true);
  // Seven bytes: ZDLE and the end letter, four CRC bytes, and the XON that follows a ZCRCW
  // subpacket.
  EXPECT_EQ(sub.substr(sub.size() - 7), bytes({0x18, 'k', 0x62, 0x7F, 0x2E, 0x53, 0x11}));
  // No XON after ZACK and ZFIN.
  EXPECT_EQ(hex_header(ZHeader::at(dsz::kZFin, 0)).back(), '\x8a');
  EXPECT_EQ(hex_header(ZHeader::at(dsz::kZAck, 5)).back(), '\x8a');
}

struct Parsed {
  ZRead result;
  ZHeader header;
  bool crc32 = false;
};

// Reads one header from a port holding just these bytes. If they run out before a header is
// complete, the result is kTimeout, not kEnd.
Parsed parse_header(const std::string& line, std::size_t piece = 0) {
  BytesPort port(line, piece);
  dsz::ZReader reader(&port);
  Parsed p;
  p.result = reader.read_header(&p.header, &p.crc32, 10);
  return p;
}

TEST(ZReader, ReadsHeadersInEveryFormAndWhatLinesAddToThem) {
  // The four bytes of the position all differ, so a mistake in their order would show.
  const ZHeader rpos = ZHeader::at(dsz::kZRPos, 0x12345678);
  std::string hex = hex_header(rpos);
  std::string with_parity = hex;
  // Indexes 4 to 17 are the 14 hex digits; the "**", ZDLE and 'B' before them stay as they were.
  for (std::size_t i = 4; i < 18; ++i) with_parity[i] = static_cast<char>(with_parity[i] | 0x80);
  std::string upper = hex;
  for (std::size_t i = 4; i < 18; ++i) upper[i] = static_cast<char>(toupper(upper[i]));
  struct Case {
    const char* what;
    std::string line;
    bool crc32;
  };
  // The junk has false starts in it, and its last '*' makes three in a row before the ZDLE. 0xAA
  // is '*' with bit 7 set. The flow control bytes fall after the fourth digit, between two header
  // bytes.
  const Case cases[] = {
      {"hex", hex, false},
      {"binary, CRC-16", binary_header(rpos, false), false},
      {"binary, CRC-32", binary_header(rpos, true), true},
      {"junk first", "rz\r\n\x01\x02**junk*" + hex, false},
      {"ZPAD with bit 7", "\xaa\xaa" + hex.substr(2), false},
      {"hex digits with parity", with_parity, false},
      {"upper-case hex digits", upper, false},
      {"XON and XOFF inside", hex.substr(0, 8) + "\x11\x93" + hex.substr(8), false},
      {"one byte a read", hex, false},
  };
  for (const Case& c : cases) {
    // The case is picked by its text, so rewording that entry without this line would make it a
    // second plain "hex" case.
    const Parsed p = parse_header(c.line, std::string(c.what) == "one byte a read" ? 1 : 0);
    ASSERT_EQ(p.result, ZRead::kOk) << c.what;
    EXPECT_EQ(p.header.type, dsz::kZRPos) << c.what;
    EXPECT_EQ(p.header.pos(), 0x12345678u) << c.what;
    EXPECT_EQ(p.crc32, c.crc32) << c.what;
  }
}

TEST(ZReader, RefusesDamagedHeadersAndSeesTheCancel) {
  std::string hex = hex_header(ZHeader::at(dsz::kZRPos, 7));
  std::string bad_hex = hex;
  // Puts in another valid digit, so that the CRC has to catch it and not the digit check. Here '0'
  // becomes '1' and position 7 reads as 0x100007.
  bad_hex[10] = bad_hex[10] == '0' ? '1' : '0';
  std::string bad_bin = binary_header(ZHeader::at(dsz::kZData, 7), true);
  // Index 5 is the second position byte. It goes from 0x00 to 0x01, which is no ZDLE, so the
  // header keeps its length and only the CRC is wrong.
  bad_bin[5] ^= 0x01;
  struct Case {
    const char* what;
    std::string line;
    ZRead result;
  };
  const Case cases[] = {
      {"hex CRC", bad_hex, ZRead::kBad},
      {"binary CRC", bad_bin, ZRead::kBad},
      {"not a hex digit", "**\x18" "B01z0000000000", ZRead::kBad},
      {"five CANs", "abc\x18\x18\x18\x18\x18", ZRead::kCancel},
      {"five CANs after a ZPAD", "*\x18\x18\x18\x18\x18", ZRead::kCancel},
      {"four CANs are not enough", "\x18\x18\x18\x18", ZRead::kTimeout},
      {"cut short", hex.substr(0, 12), ZRead::kTimeout},
      {"only junk", std::string(5000, 'x'), ZRead::kGarbage},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_header(c.line).result, c.result) << c.what;
  // The last argument makes the port report the end of the line once its bytes are used up, where
  // the cases above get a timeout.
  BytesPort ended("**\x18", 0, true);
  dsz::ZReader reader(&ended);
  ZHeader h;
  bool crc32;
  EXPECT_EQ(reader.read_header(&h, &crc32, 10), ZRead::kEnd);
}

std::string every_byte_and_hard_runs() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  // Seven ZDLEs are more than the five CANs that mean a cancel, so this data gets through only if
  // they are escaped.
  s += std::string(7, '\x18') + "\x11\x13\x91\x93" + std::string(5, '\xff') + std::string("\r\0\r\0", 4) + "@\r@\r";
  return s;
}

// Subpackets of every byte value through each line kind's escaping and
// both CRC kinds, read whole and one byte at a time.
TEST(ZReader, SubpacketsComeBackAsSent) {
  const std::string data = every_byte_and_hard_runs();
  dsz::LineEscapes hosted;
  hosted.hosted = true;
  dsz::LineEscapes no_ff;
  no_ff.ff_unsafe = true;
  for (const dsz::EscapeSet& set :
       {dsz::EscapeSet{}, dsz::sender_escapes({}, true), dsz::sender_escapes(hosted, false),
        dsz::sender_escapes(no_ff, false)}) {
    for (bool crc32 : {false, true}) {
      for (std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
        for (unsigned char end : {dsz::kZCrcE, dsz::kZCrcG, dsz::kZCrcQ, dsz::kZCrcW}) {
          // The empty subpacket behind the first shows that the reader stopped exactly after the
          // first one's CRC, and that its data does not linger in the next.
          BytesPort port(subpacket(data, end, crc32, set) + subpacket("", dsz::kZCrcE, crc32, set), piece);
          dsz::ZReader reader(&port);
          unsigned char got_end = 0;
          ASSERT_EQ(reader.read_subpacket(crc32, &got_end, 10), ZRead::kOk);
          EXPECT_EQ(got_end, end);
          EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.data()), reader.size()), data);
          ASSERT_EQ(reader.read_subpacket(crc32, &got_end, 10), ZRead::kOk);
          EXPECT_EQ(reader.size(), 0u);
        }
      }
    }
  }
}

TEST(ZReader, SubpacketFaults) {
  std::string damaged = subpacket("hello", dsz::kZCrcG, true);
  // Swaps one plain letter for another, so the length and the end mark stay right and the CRC
  // alone tells.
  damaged[1] = 'E';
  struct Case {
    const char* what;
    std::string line;
    ZRead result;
  };
  // The 9000 bytes pass the limit before any end mark arrives. The last case stops one byte after
  // the end mark, inside the CRC.
  const Case cases[] = {
      {"damaged data", damaged, ZRead::kBad},
      {"longer than 8192", std::string(9000, 'a') + subpacket("", dsz::kZCrcE, true), ZRead::kBad},
      {"an escape no sender makes", "ab\x18\x7e" + subpacket("", dsz::kZCrcE, true), ZRead::kBad},
      {"five CANs inside", "ab\x18\x18\x18\x18\x18", ZRead::kCancel},
      {"cut short", subpacket("hello", dsz::kZCrcG, true).substr(0, 8), ZRead::kTimeout},
  };
  for (const Case& c : cases) {
    BytesPort port(c.line);
    dsz::ZReader reader(&port);
    unsigned char end = 0;
    EXPECT_EQ(reader.read_subpacket(true, &end, 10), c.result) << c.what;
  }
  // 8192 bytes is still a subpacket.
  BytesPort full(subpacket(std::string(8192, 'a'), dsz::kZCrcG, true));
  dsz::ZReader reader(&full);
  unsigned char end = 0;
  EXPECT_EQ(reader.read_subpacket(true, &end, 10), ZRead::kOk);
  EXPECT_EQ(reader.size(), 8192u);
}

// What comes after a hex header before its data: CR 0x8A, CR LF, LF or
// nothing; and the XON that lrzsz adds.
TEST(ZReader, DataAfterAHexHeaderWhateverItsLineEnd) {
  // Keeps the 4 lead bytes and 14 digits and cuts off the line end, so that each trailer below can
  // take its place.
  const std::string header = hex_header(ZHeader::flags(dsz::kZSInit, 0x40)).substr(0, 18);
  const std::string data("\r\nattn", 6);
  for (const std::string& trailer : {std::string("\r\x8a\x11"), std::string("\r\n"), std::string("\n"), std::string("\x8d\x8a"), std::string()}) {
    // Escaping all controls sends the data's own CR and LF as ZDLE 'M' and ZDLE 'J', so the reader
    // can tell them from the header's line end.
    BytesPort port(header + trailer + subpacket(data, dsz::kZCrcW, false, dsz::sender_escapes({}, true)));
    dsz::ZReader reader(&port);
    ZHeader h;
    // Starts out wrong on purpose: the subpacket carries a CRC-16, so it reads well only if
    // read_header sets this to false for a hex header.
    bool crc32 = true;
    ASSERT_EQ(reader.read_header(&h, &crc32, 10), ZRead::kOk);
    unsigned char end = 0;
    ASSERT_EQ(reader.read_subpacket(crc32, &end, 10), ZRead::kOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.data()), reader.size()), data);
  }
}

// Once ESCCTL is in force, control bytes the line adds are dropped.
TEST(ZReader, DropsUnescapedControlsOnlyWhenAsked) {
  const dsz::EscapeSet all = dsz::sender_escapes({}, true);
  std::string sent = subpacket("line\r\nend", dsz::kZCrcE, true, all);
  std::string mangled;
  for (char c : sent) {
    mangled.push_back(c);
    // The data's own CR and LF are escaped in `sent`, so these bare bytes are the line's
    // additions. Kept, they count as data and the CRC fails.
    if (c == 'e') mangled += std::string("\r\0\n", 3);
  }
  for (bool drop : {false, true}) {
    BytesPort port(mangled);
    dsz::ZReader reader(&port);
    if (drop) reader.drop_controls();
    unsigned char end = 0;
    EXPECT_EQ(reader.read_subpacket(true, &end, 10), drop ? ZRead::kOk : ZRead::kBad);
  }
}

// A line that holds bytes back: the subpacket goes on after a timeout.
TEST(ZReader, SubpacketGoesOnAfterATimeout) {
  class Halting : public dsz::LinePort {
   public:
    explicit Halting(std::string s) : s_(std::move(s)) {}
    dsz::PortRead read(unsigned char* buf, std::size_t, int, std::size_t* got) override {
      *got = 0;
      // Every second call times out, so a pause falls between any two bytes: between ZDLE and its
      // letter, and within the CRC too. The reader must keep its place through all of them.
      if (calls_++ % 2 == 1 || at_ == s_.size()) return dsz::PortRead::kTimeout;
      *buf = static_cast<unsigned char>(s_[at_++]);
      *got = 1;
      return dsz::PortRead::kData;
    }
    bool write(const unsigned char*, std::size_t) override { return true; }
    std::string end_reason() const override { return ""; }

   private:
    std::string s_;
    std::size_t at_ = 0;
    int calls_ = 0;
  };
  Halting port(subpacket("abc@\rdef", dsz::kZCrcG, true));
  dsz::ZReader reader(&port);
  unsigned char end = 0;
  ZRead r;
  // The stream is under 20 bytes with one timeout between neighbours, so 100 is reached only if
  // the reader loses its place and waits for bytes that never come.
  int timeouts = 0;
  while ((r = reader.read_subpacket(true, &end, 0)) == ZRead::kTimeout) ASSERT_LT(++timeouts, 100);
  EXPECT_EQ(r, ZRead::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.data()), reader.size()), "abc@\rdef");
}

}  // namespace
