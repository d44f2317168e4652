/*
 * Runs byte strings through the telnet decoder and encoder and compares the results. The decoder
 * keeps its state between calls, so the table is decoded whole and again one byte at a time, with
 * the same result expected. Encoding is checked against exact bytes and by decoding it back.
 */
#include "toolkit/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string decode_all(const std::string& in, std::size_t split = 0) {
  // One decoder serves all the pieces, because a command may be cut anywhere, even right after its
  // IAC.
  odk::TelnetDecoder d;
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  if (split == 0) {
    d.decode(p, in.size(), &out);
  } else {
    for (std::size_t i = 0; i < in.size(); i += split) {
      d.decode(p + i, std::min(split, in.size() - i), &out);
    }
  }
  return out;
}

struct Case {
  const char* name;
  // A std::string built with an explicit length, as several inputs contain NUL bytes that would
  // end a C string early.
  std::string in;
  std::string want;
};

TEST(Telnet, DecodesCommandsAwayAndKeepsData) {
  const Case cases[] = {
      {"plain", "hello", "hello"},
      {"doubled IAC is 0xFF", std::string("a\xFF\xFF" "b", 4), std::string("a\xFF" "b", 3)},
      {"negotiation dropped", std::string("\xFF\xFB\x01x\xFF\xFD\x03y", 8), "xy"},
      {"two-byte command dropped", std::string("\xFF\xF1z", 3), "z"},
      {"sub-negotiation dropped", std::string("\xFF\xFA\x18\x00xterm\xFF\xF0k", 12), "k"},
      {"IAC IAC inside sub-negotiation", std::string("\xFF\xFA\x18\xFF\xFFq\xFF\xF0k", 9), "k"},
      {"CR NUL is CR", std::string("a\r\0b", 4), "a\rb"},
      {"CR LF is CR", "a\r\nb", "a\rb"},
      {"lone LF kept", "a\nb", "a\nb"},
      {"CR CR", "\r\r", "\r\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_all(c.in), c.want) << c.name;
    EXPECT_EQ(decode_all(c.in, 1), c.want) << c.name << " split byte by byte";
  }
}

TEST(Telnet, EncodingDoublesEveryIac) {
  std::string in("\xFF\x01\xFF\xFF", 4);
  std::string out;
  odk::telnet_encode(reinterpret_cast<const unsigned char*>(in.data()), in.size(), &out);
  // Three IACs among four bytes add three more, making 7.
  EXPECT_EQ(out, std::string("\xFF\xFF\x01\xFF\xFF\xFF\xFF", 7));
  // What is encoded decodes back to itself.
  EXPECT_EQ(decode_all(out), in);
}

TEST(Telnet, NoiseNeverProducesMoreThanItTook) {
  std::string noise;
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  unsigned v = 12345;
  for (int i = 0; i < 20000; ++i) {
    v = v * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(v >> 16));
  }
  EXPECT_LE(decode_all(noise, 7).size(), noise.size());
}

}  // namespace
