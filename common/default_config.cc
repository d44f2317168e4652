/*
 * Supplies the starting settings, written over a record the caller already has or over a freshly
 * zeroed one.
 */
#include "common/default_config.h"

#include <cstring>

void set_config_defaults(ConfigRecord* config) {
  config->Entries.set(10);
  config->PageLength.set(10);
  set_field_text(config->ExitFile, sizeof config->ExitFile, "VNXOFF");
  set_field_text(config->HelpFile, sizeof config->HelpFile, "VNXHLP");
  config->HeaderColour.set(9);
  config->NameColour.set(1);
  config->SizeColour.set(4);
  config->DescColour.set(15);
  config->OfflineColour.set(11);
  config->Irq = 3;
  config->SysopChatColour = 0x15;
  config->UserChatColour = 0x11;
}

ConfigRecord default_config_record() {
  ConfigRecord config;
  // Must come before the defaults, which skip the reserved bytes; those would otherwise hold
  // indeterminate stack contents.
  std::memset(&config, 0, sizeof config);
  set_config_defaults(&config);
  return config;
}
