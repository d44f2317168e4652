// The caller's stream as the sysop's console shows it.

#include "toolkit/mirror.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* name;
  // The console's form, not the caller's: the caller's bytes are CP437 either way. When true, 0xC4
  // becomes the three UTF-8 bytes of its line glyph; when false it passes as it is, but 0x80 to
  // 0x9F and glyph bytes such as 0x01 become '?'.
  bool utf8;
  // Decides what 0x16, 0x19 and 0x0C mean. With it on, 0x16 0x01 0x1E sets an attribute: low digit
  // 14 is bright yellow, high digit 1 a blue background, hence "0;1;33;44". With it off, 0x16 is
  // only a glyph.
  bool avatar;
  // Several chunks cut a sequence in the middle, and the result must be the same as if it had come
  // whole.
  std::vector<std::string> chunks;  // fed one call each
  std::string want;
};

// Literals such as "a\x0C" "b" are split because a hex escape would take the following letter as
// another digit. In the endless CSI case, ESC, '[' and 30 of the 40 digits make up the 32 bytes
// dropped, so ten digits and the 'm' come out as plain text.
TEST(Mirror, TurnsTheCallersStreamIntoTheConsolesForm) {
  const Case cases[] = {
      {"cp437 to utf8", true, false, {"\xC4\xB3\xE1\xFF"}, "\xE2\x94\x80\xE2\x94\x82\xC3\x9F\xC2\xA0"},
      {"cp437 raw on a cp437 console", false, false, {"\xC4\xB3"}, "\xC4\xB3"},
      {"ansi split across calls passes whole", true, false, {"\x1B", "[1;3", "3mA\xC4"},
       "\x1B[1;33mA\xE2\x94\x80"},
      {"commands stay, glyphs show, nul dropped", true, false, {std::string("\a\b\t\r\n\x01\x10\0x", 10)},
       "\a\b\t\r\n\xE2\x98\xBA\xE2\x96\xBAx"},
      {"form feed clears", true, false, {"a\x0C" "b"}, "a\x1B[2J\x1B[Hb"},
      {"^V is a glyph for an ansi caller", true, false, {"\x16\x01"}, "\xE2\x96\xAC\xE2\x98\xBA"},
      {"avatar attribute", true, true, {"\x16\x01\x1E" "A"}, "\x1B[0;1;33;44mA"},
      {"avatar attribute split", true, true, {"\x16", "\x01", "\x1E"}, "\x1B[0;1;33;44m"},
      {"avatar blink on", true, true, {"\x16\x01\x07\x16\x02"}, "\x1B[0m\x1B[5m"},
      {"avatar position and clear to end", true, true, {"\x16\x08\x05\x0A\x16\x07"},
       "\x1B[5;10H\x1B[K"},
      {"avatar cursor moves", true, true, {"\x16\x03\x16\x04\x16\x05\x16\x06"},
       "\x1B[A\x1B[B\x1B[D\x1B[C"},
      {"avatar repeat of a cp437 byte", true, true, {"\x19\xC4\x03"},
       "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"},
      {"avatar clear leaves cyan", true, true, {"\x0C"}, "\x1B[0;36m\x1B[2J\x1B[H"},
      {"avatar area command dropped whole", true, true, {"\x16\x0A\x01\x01\x01\x50\x19" "z"}, "z"},
      {"avatar argument 0x0C is no clear", true, true, {"\x16\x01\x0C" "x"}, "\x1B[0;1;31mx"},
      // Nothing a terminal takes for a command other than CSI passes.
      {"c1 bytes on a console that is not utf8", false, false,
       {"\x9B" "2J\x9D" "0;t\x9C\x80\x9F\xA0"}, "?2J?0;t???\xA0"},
      {"c0 glyph bytes on a console that is not utf8", false, false, {"\x01\x0E\x0F\x05\x7F" "a"},
       "?????a"},
      {"c1 bytes on a utf8 console are their glyphs", true, false, {"\x9B\x9D"},
       "\xC2\xA2\xC2\xA5"},
      {"osc title dropped", true, false, {"\x1B]0;owned\x07" "a"}, "]0;owned\aa"},
      {"dcs and st dropped", false, false, {"\x1BPq#0\x1B\\" "b"}, "Pq#0\\b"},
      {"csi broken by a control byte is dropped", true, false, {"\x1B[1;3", "\x01" "x"},
       "\xE2\x98\xBAx"},
      {"csi broken by a high byte is dropped", false, false, {"\x1B[31\x9B" "m"}, "?m"},
      {"endless csi is dropped", true, false, {"\x1B[" + std::string(40, '1') + "m"},
       std::string(10, '1') + "m"},  // what the 32-byte limit leaves
      {"escape escape starts again", true, false, {"\x1B\x1B[0m"}, "\x1B[0m"},
  };
  for (const Case& c : cases) {
    // A new renderer for each case, since it remembers an unfinished sequence between calls. For
    // the same reason all chunks of one case go to the same renderer and add to one string.
    odk::MirrorRenderer m(c.utf8);
    m.set_avatar(c.avatar);
    std::string out;
    for (const std::string& chunk : c.chunks) m.render(chunk.data(), chunk.size(), &out);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

}  // namespace
