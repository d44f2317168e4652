// The door's reading of VNXCFG.DAT.

#include <cstring>
#include <string>

#include "base/file_system.h"
#include "door/file_log.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"

ConfigRecord Config;

namespace {

[[noreturn]] void config_missing() {
  // The first output starts the toolkit, which reads the drop file, so
  // the system name is known for the second line.
  od_printf("\n\r File was not found!!! Alert System Operator...");
  od_printf("\n\r Returning To %s", od_harmless(od_control.system_name).c_str());
  od_sleep(3000);
  od_exit(20, false);
}

}  // namespace

void Read_Config() {
  Status s = load_config();
  if (!s.ok()) {
    if (!s.not_found()) log_file_failure(kConfigFileName, s);
    config_missing();
  }
}

Status load_config() {
  std::memset(&Config, 0, sizeof Config);
  // A short file leaves the rest of the record zero; a long one is cut.
  // One that cannot be read at all (a directory of that name) is as good
  // as missing: the door must not run on settings it never read.  The
  // sysop may keep it elsewhere and link it in, as with the screen files.
  std::string bytes;
  Status s = file_system().read(kConfigFileName, sizeof Config, &bytes, Links::kFollow);
  if (!s.ok()) return s;
  std::memcpy(&Config, bytes.data(), bytes.size());

  od_control.list_title_col = Config.HeaderColour.b[0];
  od_control.list_name_col = Config.NameColour.b[0];
  od_control.list_size_col = Config.SizeColour.b[0];
  od_control.list_comment_col = Config.DescColour.b[0];
  od_control.list_offline_col = Config.OfflineColour.b[0];
  od_control.chat_sysop_col = Config.SysopChatColour;
  od_control.chat_user_col = Config.UserChatColour;
  od_control.irq = Config.Irq;
  return Status();
}
