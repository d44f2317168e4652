// Why dsz failed, told to the door.

#ifndef VORNIX_TRANSFER_EXIT_REASON_H_
#define VORNIX_TRANSFER_EXIT_REASON_H_

#include <string>

namespace dsz {

// `text` as one line: every control byte shown as '?'.
std::string printable_line(const std::string& text);

// Writes "dsz: TEXT" as one line to standard error, and TEXT as one line
// into the file `reason_file` names (the door's log takes the reason from
// it), but only when that file is there already and is not a link.  A
// null or empty `reason_file` writes standard error alone.
void tell_reason(const std::string& text, const char* reason_file);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_EXIT_REASON_H_
