// PC text attributes on the wire: colour codes in door text, and the
// shortest ANSI or AVATAR sequence from one attribute to another.
//
// A PC attribute: bits 0-2 foreground, bit 3 bright, bits 4-6 background,
// bit 7 blink.  ANSI numbers colours with bits 0 and 2 swapped.

#ifndef VORNIX_TOOLKIT_ATTR_H_
#define VORNIX_TOOLKIT_ATTR_H_

#include <string>

// The attribute of a terminal whose state is not known: the next change
// must set everything.
constexpr int kAttrUnknown = -1;

// Reads the words of a colour code (the text between two back-quotes,
// without them): BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, YELLOW or BROWN,
// WHITE or GREY set the foreground (first colour word) and the background
// (second); BRIGHT sets bit 3, FLASHING bit 7; other words are ignored;
// case is ignored; the result starts from 7.  Returns false when the text
// holds no known word at all (then it is not a colour code).
bool parse_colour_code(const char* text, int length, int* attribute);

// The shortest ANSI (SGR) sequence that takes the terminal from attribute
// `from` (or kAttrUnknown) to `to`; empty when they are equal.  Uses only
// what ANSI.SYS knows (0, 1, 5, 30-37, 40-47): going from bright or blink
// to not needs a reset.
std::string ansi_attr_change(int from, int to);

// The same for AVATAR/0: ^V^A attribute (bits 0-6), ^V^B for blink.
std::string avatar_attr_change(int from, int to);

#endif  // VORNIX_TOOLKIT_ATTR_H_
