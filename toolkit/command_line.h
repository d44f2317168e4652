// The one command-line string of a system whose programs split their own
// command line (Windows: the C runtime of each program splits it).

#ifndef VORNIX_TOOLKIT_COMMAND_LINE_H_
#define VORNIX_TOOLKIT_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace odk {

// `words` joined by blanks so that the C runtime's splitting gives each
// back unchanged: a word with a blank, a tab or a double quote, or an
// empty one, goes in double quotes, its double quotes escaped by a
// backslash and the backslashes before them (and before the closing
// quote) doubled.  Other backslashes stay as they are.
std::string quote_command_line(const std::vector<std::string>& words);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_COMMAND_LINE_H_
