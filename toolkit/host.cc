// The BBS's wishes that the drop file tells.

#include "toolkit/host.h"

#include <cctype>
#include <string>

#include "base/text.h"

namespace odk {

bool host_is_mystic(const DropInfo& drop) {
  // The word Mystic first: "Mystic 1.10 A38", "Mystic BBS".
  static const std::string kName = "MYSTIC";
  const std::string& name = drop.system_name;
  if (drop.kind != DropKind::kDoor32 || ascii_upper(name.substr(0, kName.size())) != kName) {
    return false;
  }
  return name.size() == kName.size() || !std::isalpha(static_cast<unsigned char>(name[kName.size()]));
}

}  // namespace odk
