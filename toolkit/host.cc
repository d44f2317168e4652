// The BBS's wishes that the drop file tells.

#include "toolkit/host.h"

#include "base/text.h"

namespace odk {

bool host_is_mystic(const DropInfo& drop) {
  static const char kName[] = "MYSTIC";
  return drop.kind == DropKind::kDoor32 &&
         ascii_upper(drop.system_name.substr(0, sizeof kName - 1)) == kName;
}

}  // namespace odk
