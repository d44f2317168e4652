/*
 * Refuses every lrzsz transfer on Windows with a fixed reason, leaving the line untouched.
 */
#include "transfer/lrzsz_engine.h"

namespace dsz {

bool run_lrzsz(const TransferRequest&, CallerLine*, std::string* reason) {
  *reason = "the lrzsz engine does not run on Windows (there is no lrzsz); "
            "leave VNX_DSZ_ENGINE unset for dsz's own engine";
  return false;
}

}  // namespace dsz
