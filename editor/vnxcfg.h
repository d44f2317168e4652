// vnxcfg, the sysop's configuration editor: creates VNXCFG.DAT with its
// defaults and edits its fields from a menu on the sysop's terminal.

#ifndef VORNIX_EDITOR_VNXCFG_H_
#define VORNIX_EDITOR_VNXCFG_H_

#include "common/records.h"

// The image of VNXCFG.DAT being edited.
extern ConfigRecord Config;

// Runs the editor in the current directory and returns the exit status:
// 0 when the defaults were created, creation was declined, on Q, on S after
// a successful write, on a key that is not a command and at the end of
// input; 1 when VNXCFG.DAT could not be written.
int run_editor();

// Sets the default values into Config, every other byte left as it is, and
// writes VNXCFG.DAT as Write_Config does.  `file_name` is not used.  Never
// replaces a file that is there (one the editor could not open for reading
// is not overwritten with defaults).  On failure writes "Error: Cannot
// create VNXCFG.DAT" and returns false.
bool Create(const char* file_name);

// Writes the 248 bytes of Config as VNXCFG.DAT; a failed write leaves the
// old file as it was.  On failure writes "Error: Cannot create VNXCFG.DAT"
// and returns false.
bool Write_Config();

#endif  // VORNIX_EDITOR_VNXCFG_H_
