/*
 * Sets the process's LC_CTYPE from the environment, then checks the resulting codeset's name.
 */
#include "base/locale.h"

#include <langinfo.h>
#include <locale.h>

#include "base/text.h"

bool locale_is_utf8() {
  setlocale(LC_CTYPE, "");
  const char* set = nl_langinfo(CODESET);
  return set != nullptr && (same_ignoring_case(set, "UTF-8") || same_ignoring_case(set, "UTF8"));
}
