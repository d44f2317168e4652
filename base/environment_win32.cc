#include "base/environment.h"

#include <stdlib.h>

#include "base/system_win32.h"

// The C runtime keeps a copy of the environment beside the system's, which
// children get: both are changed.
void set_environment(const char* name, const std::string& value) {
  std::wstring wide_name = widen(name);
  std::wstring wide_value = widen(value);
  SetEnvironmentVariableW(wide_name.c_str(), wide_value.c_str());
  _wputenv_s(wide_name.c_str(), wide_value.c_str());
}

void unset_environment(const char* name) {
  std::wstring wide_name = widen(name);
  SetEnvironmentVariableW(wide_name.c_str(), nullptr);
  _wputenv_s(wide_name.c_str(), L"");
}
