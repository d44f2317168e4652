// The transfer on lrzsz's programs, through the copy loop, where the
// system has them.

#ifndef VORNIX_TRANSFER_LRZSZ_ENGINE_H_
#define VORNIX_TRANSFER_LRZSZ_ENGINE_H_

#include <string>

#include "transfer/caller_line.h"
#include "transfer/transfer.h"

namespace dsz {

// Runs `request` with lrzsz's sender or receiver over `line`.  True
// exactly when the whole file went across; otherwise false with a
// one-line *reason (on a system without lrzsz, always).
bool run_lrzsz(const TransferRequest& request, CallerLine* line, std::string* reason);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_LRZSZ_ENGINE_H_
