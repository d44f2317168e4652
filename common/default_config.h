// The settings a new VNXCFG.DAT starts with.

#ifndef VORNIX_COMMON_DEFAULT_CONFIG_H_
#define VORNIX_COMMON_DEFAULT_CONFIG_H_

#include "common/records.h"

// Sets the default of every setting in *config: ten entries and a page
// length of ten, exit screen VNXOFF, help screen VNXHLP, the file-list
// colours 9, 1, 4, 15 and 11, IRQ 3, chat colours 0x15 and 0x11.  Every
// other byte (the reserved ones, the names' bytes after their zero) is left
// as it is.
void set_config_defaults(ConfigRecord* config);

// A whole VNXCFG.DAT image with the defaults and every other byte zero.
ConfigRecord default_config_record();

#endif  // VORNIX_COMMON_DEFAULT_CONFIG_H_
