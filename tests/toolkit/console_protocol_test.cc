// Frames between a session and the sysop's console (the socket's
// directory on POSIX systems: tests/toolkit/console_protocol_posix_test.cc).

#include "toolkit/console_protocol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>


namespace {

using odk::console::FrameReader;
namespace console = odk::console;

// The types handed to next() as acceptable; a frame of any other type, such as Z below, turns the
// stream into garbage.
const char kKnown[] = "SOK";

TEST(ConsoleProtocol, FramesSurviveAnySplitOfTheStream) {
  std::string stream;
  console::append_frame('S', "node=1\nuser=Jane\n", &stream);
  // The length 6 is spelled out because the payload begins with a NUL, and a plain C string would
  // end there and give an empty payload.
  console::append_frame('O', std::string("\0\xFF\x1B[2J", 6), &stream);
  console::append_frame('K', "", &stream);
  // Step 1 feeds single bytes, so each header and payload is cut everywhere; the last step feeds
  // the whole stream at once.
  for (std::size_t step = 1; step <= stream.size(); ++step) {
    FrameReader r;
    std::vector<std::pair<char, std::string>> got;
    for (std::size_t at = 0; at < stream.size(); at += step) {
      r.feed(stream.data() + at, std::min(step, stream.size() - at));
      char type;
      std::string payload;
      while (r.next(kKnown, &type, &payload) == FrameReader::kFrame) got.emplace_back(type, payload);
    }
    ASSERT_EQ(got.size(), 3u) << "step " << step;
    EXPECT_EQ(got[0].second, "node=1\nuser=Jane\n");
    EXPECT_EQ(got[1].second, std::string("\0\xFF\x1B[2J", 6));
    EXPECT_EQ(got[2].first, 'K');
    // Nothing may be left over once the last frame, which has no payload, is taken.
    EXPECT_EQ(r.buffered(), 0u);
  }
}

TEST(ConsoleProtocol, LongPayloadsGoAsSeveralFrames) {
  std::string big(console::kMaxFrame * 2 + 5, 'x');
  std::string stream;
  console::append_frame('O', big, &stream);
  FrameReader r;
  r.feed(stream.data(), stream.size());
  std::string joined;
  char type;
  std::string payload;
  int frames = 0;
  while (r.next(kKnown, &type, &payload) == FrameReader::kFrame) {
    EXPECT_LE(payload.size(), console::kMaxFrame);
    joined += payload;
    ++frames;
  }
  // Two frames of kMaxFrame bytes and one with the 5 bytes left.
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(joined, big);
}

TEST(ConsoleProtocol, UnknownTypeOrOversizeLengthIsGarbageForGood) {
  const std::string bad[] = {
      std::string("Z\x01\x00" "a", 4),                          // unknown type
      std::string("S\xFF\xFF", 3),                              // longer than any frame
      std::string("\0\0\0", 3),                                 // zero type
  };
  for (const std::string& b : bad) {
    FrameReader r;
    std::string stream;
    console::append_frame('S', "ok", &stream);
    stream += b;
    // A well-formed frame behind the bad bytes must not be found: the reader does not look for a
    // new start.
    console::append_frame('S', "after", &stream);
    r.feed(stream.data(), stream.size());
    char type;
    std::string payload;
    ASSERT_EQ(r.next(kKnown, &type, &payload), FrameReader::kFrame);
    EXPECT_EQ(payload, "ok");
    EXPECT_EQ(r.next(kKnown, &type, &payload), FrameReader::kGarbage);
    // An empty S frame, good by itself, in a later feed.
    r.feed("S\x00\x00", 3);
    EXPECT_EQ(r.next(kKnown, &type, &payload), FrameReader::kGarbage) << "it stays so";
  }
}

TEST(ConsoleProtocol, StatusValuesByKey) {
  std::string s = "node=12\nuser=Jane=Doe\nminutes=0\n";
  EXPECT_EQ(console::status_value(s, "node"), "12");
  EXPECT_EQ(console::status_value(s, "user"), "Jane=Doe");
  EXPECT_EQ(console::status_value(s, "minutes"), "0");
  // A key must match whole: these two only begin "node", and a key not found gives an empty
  // string.
  EXPECT_EQ(console::status_value(s, "no"), "");
  EXPECT_EQ(console::status_value(s, "nod"), "");
}

}  // namespace
