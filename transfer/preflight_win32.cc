#include <windows.h>

#include "base/system_win32.h"
#include "transfer/preflight.h"

namespace dsz {

bool name_taken(const std::string& name) {
  // The attributes of a link are its own: a dangling one has them too.
  return GetFileAttributesW(widen(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// No program is ever handed the line here: Windows has no lrzsz.
bool line_can_be_handed_over(int, int) { return false; }

}  // namespace dsz
