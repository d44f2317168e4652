// dsz's own engine: one transfer spoken on the caller's line by the
// project's XModem, YModem and ZModem code (transfer/own_protocols.h),
// with the same rules as the lrzsz engine.
//
// A send reads the very file dsz checked: opened once without following a
// link, a regular file, read through that descriptor only.  A receive
// writes into a file of dsz's own naming in a fresh private receive
// directory (transfer/receive_dir.h), whatever the sender calls it, and
// moves it to FILE only when the whole file came, never replacing a file
// that is there.  A ZModem receive that breaks off keeps what came for
// the next try of the same FILE (common/partial_uploads.h), which asks the
// sender to continue from there.

#ifndef VORNIX_TRANSFER_OWN_ENGINE_H_
#define VORNIX_TRANSFER_OWN_ENGINE_H_

#include <string>

#include "transfer/caller_line.h"
#include "transfer/transfer.h"

namespace dsz {

// Sends request.file to the caller on `line`.  True exactly when the
// caller's program took the whole file; else false with a one-line
// *reason.
bool own_send(const TransferRequest& request, CallerLine* line, std::string* reason);

// Receives one file from the caller on `line` into request.file (a bare
// name, not taken: the caller has checked both).  True exactly when the
// whole file now lies under that name; else false with a one-line
// *reason, and nothing under that name.
bool own_receive(const TransferRequest& request, CallerLine* line, std::string* reason);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_OWN_ENGINE_H_
