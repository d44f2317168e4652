// The sysop's terminal, where vnxcfg runs: text in PC colours, single keys read without Enter,
// and words read from typed lines.
//
// Colour reaches the screen as ANSI sequences only when standard output is
// a terminal; otherwise the text goes out plain.  The editor's own texts are
// CP437 and are shown in UTF-8 when the locale says UTF-8, as they are
// otherwise.  Standard input is read one byte at a time, so nothing beyond
// what was asked for is ever taken from it.  On a terminal a key is read in
// raw mode, and the terminal's modes and colours are put back on every way
// out: normal exit, end of input, SIGINT, SIGTERM and SIGHUP (the signal
// then ends the program as it would have without the handler); on Windows
// Ctrl+C, Ctrl+Break and the console's closing, and the console's code
// page too when the editor set it to CP437 (editor/terminal_platform.h).

#ifndef VORNIX_EDITOR_TERMINAL_H_
#define VORNIX_EDITOR_TERMINAL_H_

#include <cstddef>
#include <string>

namespace terminal {

// Looks at standard input, standard output and the locale, and installs
// the signal handlers and the restoring at exit.  Call once, first.
void start();

// Writes out what is pending and, when colour was used, sets the terminal
// back to its normal colours.  Runs at exit as well; harmless twice.
void finish();

// Makes `attribute` (a PC text attribute: bits 0-3 foreground, 4-6
// background, 7 blink) the colour of what is written next.
void set_colour(int attribute);

// Writes the system's own CP437 text in the current colour.
void write(const char* text);

// Sets `attribute`, then writes `text`.
void write_colour(int attribute, const char* text);

// Writes bytes exactly as they are (text that the sysop typed).
void write_bytes(const std::string& bytes);

// Sends everything written so far to standard output.
void flush();

// Reads one key, without waiting for Enter on a terminal, and echoes it:
// a printable key as itself, Enter (CR or LF, returned as '\r') as a line
// end, any other key not at all.  False at the end of input.
bool read_key(int* key);

// Reads the next word from standard input: blanks and line ends before it
// are skipped, the word ends at a blank or a line end, and the rest of its
// line is then read and dropped, so that it is never taken as a key.  A
// line ends with LF, CR or CR LF.  At most kMaxWord bytes of the word are
// kept.  When standard input is not a terminal, the bytes read are echoed,
// as a terminal would have shown them.  False when input ends before a word.
constexpr std::size_t kMaxWord = 255;
bool read_word(std::string* word);

}  // namespace terminal

#endif  // VORNIX_EDITOR_TERMINAL_H_
