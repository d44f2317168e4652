// dsz's standard descriptors.

#ifndef VORNIX_TRANSFER_STANDARD_FDS_H_
#define VORNIX_TRANSFER_STANDARD_FDS_H_

namespace dsz {

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so
// that nothing dsz opens later can land on them (and reach lrzsz as its
// standard error, say).
void ensure_standard_fds();

}  // namespace dsz

#endif  // VORNIX_TRANSFER_STANDARD_FDS_H_
