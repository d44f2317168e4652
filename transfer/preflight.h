// What dsz checks of the system before a transfer starts.

#ifndef VORNIX_TRANSFER_PREFLIGHT_H_
#define VORNIX_TRANSFER_PREFLIGHT_H_

#include <string>

namespace dsz {

// Whether anything, a dangling link included, has the name `name`.
bool name_taken(const std::string& name);

// Whether the caller's line on `in` and `out` can be handed to a program
// as it is: both a socket or a pipe (on a terminal lrzsz would flush away
// its last bytes at exit) in blocking mode (lrzsz takes EAGAIN for a
// failure), on a system that counts a program's bytes for the watchdog.
bool line_can_be_handed_over(int in, int out);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_PREFLIGHT_H_
