// The colour forms of the help screens, built from their plain lines.
//
// A help screen's colour form has exactly the words, blanks and line breaks
// of its plain form; colouring only adds back-quoted colour codes.  A code
// goes in just before the first visible character that needs a colour other
// than the one in force; blanks and line breaks never change the colour.
// Every line opens with a code of its own, so each line reads the same
// whatever came before it.
//
// Title lines ("[ Edit Listing ]"): the brackets and any punctuation inside
// the title in the frame colour, the title's words in the title colour.
//
// Body lines:
//   - running text bright yellow;
//   - full stops, commas, apostrophes, hyphens, the slash and underscores
//     bright white, and so are the emphasised words EDIT and DELETE;
//   - '#' and '?' in running text ("File List #", "LIST?.LST") bright blue;
//   - a command letter such as "(V)iew List": the brackets bright blue, the
//     letter bright white, the rest of the command up to the next
//     punctuation mark bright cyan;
//   - the quoted names 'List #', 'File?.Lst' and 'I' bright cyan between
//     bright white apostrophes;
//   - the system name ("%s") in the screen's own colour.
//
// A line that already holds colour codes is its own colour form.

#ifndef VORNIX_DOOR_HELP_COLOURING_H_
#define VORNIX_DOOR_HELP_COLOURING_H_

#include <string>

enum class Colour { kNone, kBrightBlue, kBrightWhite, kBrightYellow, kBrightCyan };

// The colour code for `colour`, back-quotes included ("`bright blue`");
// empty for kNone.
std::string colour_code(Colour colour);

// The colour form of a title line.
std::string colour_title(const std::string& plain, Colour frame, Colour words);

// The colour form of a body line; "%s" takes `system_name`.
std::string colour_body(const std::string& plain, Colour system_name);

// Appends a change to `colour` unless the last colour code in `*text` is
// already that one.
void end_in(Colour colour, std::string* text);

#endif  // VORNIX_DOOR_HELP_COLOURING_H_
