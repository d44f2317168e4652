#include "base/locale.h"

#include <windows.h>

// The console's output code page is its character set; a program without a
// console (its output in a file or a pipe) has none and gets CP437.
bool locale_is_utf8() { return GetConsoleOutputCP() == CP_UTF8; }
