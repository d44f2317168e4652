// Finding a program to run by its name.

#ifndef VORNIX_BASE_PROGRAM_PATH_H_
#define VORNIX_BASE_PROGRAM_PATH_H_

#include <string>

// The directories searched when the environment has no PATH.
constexpr const char kDefaultSearchPath[] = "/usr/local/bin:/usr/bin:/bin";

// Whether `path` is a regular file this process may execute: on Windows
// one named .exe or .com, where "NAME" stands for "NAME.exe" too.
bool is_program(const std::string& path);

// The full name of `program` in the first directory of `search_path` (a
// list as PATH holds it: separated by ':' on a POSIX system, by ';' on
// Windows) that holds it as a program, or "" when none does.  Only absolute directories are searched: an empty or relative
// entry would look in the working directory, where callers' uploads lie.
std::string find_on_path(const std::string& program, const std::string& search_path);

#endif  // VORNIX_BASE_PROGRAM_PATH_H_
