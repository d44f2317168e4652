// The system's side of the sysop's terminal (editor/terminal.h): what
// standard input and output are, raw keys, byte reads and writes, and the
// terminal put back on every way out.  One twin per system.

#ifndef VORNIX_EDITOR_TERMINAL_PLATFORM_H_
#define VORNIX_EDITOR_TERMINAL_PLATFORM_H_

#include <string>

namespace terminal {

// What the editor runs on.
struct Console {
  bool in_terminal = false;   // standard input is a terminal whose modes we hold
  bool out_terminal = false;  // standard output is a terminal that shows colour
  bool utf8 = false;          // the terminal's character set is UTF-8
};

// Looks at standard input and output and the character set, and sets up
// the putting back of the terminal when the program is ended from outside
// (the program then ends as it would have without it).  Once.
Console open_console();

// Keys without Enter and without echo (true), or typed lines again
// (false).  Only on a terminal.
void set_raw(bool raw);

// Whether colour has been sent, so that the terminal's normal colours are
// put back when the program is ended from outside.
void set_colour_sent(bool sent);

// Puts the terminal's modes back (raw mode off, anything else changed at
// open_console()); harmless twice.
void restore_console();

// The next byte of standard input, or -1 at its end (or on an error,
// which ends the input just the same).
int read_byte();

// Writes all of `bytes` to standard output; with nowhere to write, the
// text is lost.
void write_out(const std::string& bytes);

// ANSI's "normal colours".
constexpr char kNormalColours[] = "\x1b[0m";

}  // namespace terminal

#endif  // VORNIX_EDITOR_TERMINAL_PLATFORM_H_
