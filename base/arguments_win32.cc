#include "base/arguments.h"

#include <string>
#include <vector>

#include "base/system_win32.h"

#include <shellapi.h>  // after windows.h, which it needs

void take_utf8_arguments(int* argc, char*** argv) {
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;  // no memory for them: the runtime's words stay
  words.clear();
  for (int i = 0; i < count; ++i) words.push_back(narrow(wide[i]));
  LocalFree(wide);
  pointers.clear();
  for (std::string& word : words) pointers.push_back(&word[0]);
  pointers.push_back(nullptr);
  *argc = count;
  *argv = pointers.data();
}
