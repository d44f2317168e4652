// VNXCFG.DAT on disk: read whole, and replaced whole so that it is never
// left torn or half written.

#ifndef VORNIX_EDITOR_CONFIG_FILE_H_
#define VORNIX_EDITOR_CONFIG_FILE_H_

#include "base/replace_file.h"
#include "base/status.h"
#include "common/records.h"

// Reads the file at `path` into *config, which is zero-filled first: a
// shorter file leaves the bytes it lacks zero, of a longer one only the
// first 248 bytes are read.  False when the file cannot be opened.
bool read_config_file(const char* path, ConfigRecord* config);

// Writes the 248 bytes of `config` as the file at `path`: takes the file's
// lock, waiting for it, and replaces the file whole as base/replace_file.h
// describes.  A failure says why; the
// file at `path` is then exactly as it was and no temporary file is left.
Status write_config_file(const char* path, const ConfigRecord& config, Replace replace);

#endif  // VORNIX_EDITOR_CONFIG_FILE_H_
