// Paths as the system writes them.

#ifndef VORNIX_BASE_PATHS_H_
#define VORNIX_BASE_PATHS_H_

// The characters that end a directory in a path: "/", and on Windows "\\"
// as well (defined beside the file lock, in base/file_lock_*.cc).
extern const char kPathSeparators[];

#endif  // VORNIX_BASE_PATHS_H_
