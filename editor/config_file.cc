#include "editor/config_file.h"

#include "base/file_lock.h"

Status write_config_file(const char* path, const ConfigRecord& config, Replace replace) {
  // The wait for the lock can still be ended by the sysop; the write cannot.
  FileLock lock(path);
  if (!lock.held()) return lock.status();
  return replace_file(path, &config, sizeof config, replace);
}
