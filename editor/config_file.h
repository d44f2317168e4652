// VNXCFG.DAT on disk: read whole, and replaced whole so that it is never
// left torn or half written.

#ifndef VORNIX_EDITOR_CONFIG_FILE_H_
#define VORNIX_EDITOR_CONFIG_FILE_H_

#include "common/records.h"

// Reads the file at `path` into *config, which is zero-filled first: a
// shorter file leaves the bytes it lacks zero, of a longer one only the
// first 248 bytes are read.  False when the file cannot be opened.
bool read_config_file(const char* path, ConfigRecord* config);

enum class Replace { kAllowed, kNever };

// Writes the 248 bytes of `config` as the file at `path`: into a hidden
// temporary file in the same directory, flushed to the disk, then renamed
// over `path`, all under an exclusive lock on the hidden lock file beside
// it (".NAME.lock", never deleted).  A file that is replaced keeps its
// permissions (and its owner where the process may set it); a new one gets
// the usual permissions for the process's umask.  Once the lock is held,
// SIGINT, SIGTERM and SIGHUP wait until the write is over.
//
// False when the write cannot be made: the lock file cannot be opened, the
// existing file is not writable, the directory is read-only, the disk is
// full, or, with Replace::kNever, a file of that name exists.  The file at
// `path` is then exactly as it was and no temporary file is left.
bool write_config_file(const char* path, const ConfigRecord& config, Replace replace);

#endif  // VORNIX_EDITOR_CONFIG_FILE_H_
