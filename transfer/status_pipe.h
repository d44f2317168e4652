// The status pipe the door may hand dsz: a descriptor, named by number in
// VNX_STATUS_FD, on which dsz tells how far a transfer has come.

#ifndef VORNIX_TRANSFER_STATUS_PIPE_H_
#define VORNIX_TRANSFER_STATUS_PIPE_H_

#include <string>

namespace dsz {

// Whether `fd` is open and a pipe, and not one of the standard three.
bool status_pipe_usable(int fd);

// Writes `line` (shorter than a pipe takes at once) in one piece, or not
// at all: a pipe nobody empties never holds the transfer up.
void send_status_line(int fd, const std::string& line);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_STATUS_PIPE_H_
