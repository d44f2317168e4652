// The programs' own environment, which the programs they start inherit.

#ifndef VORNIX_BASE_ENVIRONMENT_H_
#define VORNIX_BASE_ENVIRONMENT_H_

#include <string>

// Sets variable `name` to `value`, replacing what it held.
void set_environment(const char* name, const std::string& value);

// Removes variable `name`; nothing happens when it is not set.
void unset_environment(const char* name);

#endif  // VORNIX_BASE_ENVIRONMENT_H_
