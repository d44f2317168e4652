// How many bytes a running program has read and written, from the
// system's own accounting.  dsz uses it to see a transfer's progress on a
// line it has handed to the program directly, where no byte passes
// through dsz.

#ifndef VORNIX_TRANSFER_PROGRAM_IO_H_
#define VORNIX_TRANSFER_PROGRAM_IO_H_

#include <sys/types.h>

namespace dsz {

struct ProgramIo {
  unsigned long long read = 0;     // bytes the program has read, from any descriptor
  unsigned long long written = 0;  // bytes it has written
};

// The counts of process `pid` (Linux: /proc/PID/io, readable for our own
// children).  False where the system keeps no such count or the process
// is gone.
bool program_io(pid_t pid, ProgramIo* io);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_PROGRAM_IO_H_
