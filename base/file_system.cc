/*
 * Hands out the file system in use through one replaceable pointer.
 */
#include "base/file_system.h"

namespace {

FileSystem* g_in_use = nullptr;

}  // namespace

FileSystem& file_system() { return g_in_use != nullptr ? *g_in_use : real_file_system(); }

void set_file_system(FileSystem* fs) { g_in_use = fs; }
