// PC text attributes on the wire: colour codes in door text, and the
// shortest ANSI or AVATAR sequence from one attribute to another.
//
// A PC attribute: bits 0-2 foreground, bit 3 bright, bits 4-6 background,
// bit 7 blink.  ANSI numbers colours with bits 0 and 2 swapped.

#ifndef VORNIX_TOOLKIT_ATTR_H_
#define VORNIX_TOOLKIT_ATTR_H_

#include <string>

namespace odk {

// The attribute of a terminal whose state is not known: the next change
// must set everything.
constexpr int kAttrUnknown = -1;

// Reads the words of a colour code (the text between two back-quotes,
// without them): BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, YELLOW or BROWN,
// WHITE or GREY set the foreground (first colour word) and the background
// (second); BRIGHT sets bit 3, FLASHING bit 7; other words are ignored;
// case is ignored; the result starts from 7.  Words are separated by
// blanks (spaces or tabs); `text` need not end in a zero byte.  Returns
// false when the text holds no known word at all (then it is not a colour
// code, and *attribute is left alone).
bool parse_colour_code(const char* text, int length, int* attribute);

// The shortest ANSI (SGR) sequence that takes the terminal from attribute
// `from` (or kAttrUnknown) to `to`; empty when they are equal.  Uses only
// what ANSI.SYS knows (0, 1, 5, 30-37, 40-47): going from bright or blink
// to not needs a reset.  From kAttrUnknown (or any `from` outside 0-255)
// the sequence starts with the reset 0, so that nothing left over from
// earlier output survives.  Between two forms of equal length the one
// without the reset is chosen.
// REQUIRES: 0 <= to <= 255.
std::string ansi_attr_change(int from, int to);

// The same for AVATAR/0: ^V^A attribute (bits 0-6, which also turns blink
// off), ^V^B for blink on.  Turning blink on and nothing else is ^V^B
// alone.  The result may hold a zero byte (^V^A 0 for black on black).
// REQUIRES: 0 <= to <= 255.
std::string avatar_attr_change(int from, int to);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_ATTR_H_
