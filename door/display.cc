#include "door/display.h"

#include <cstdarg>
#include <cstdio>

#include "toolkit/toolkit.h"

bool colour_caller() { return od_control.user_ansi || od_control.user_rip; }

namespace {

void vstyled(int plain_attr, const char* plain_format, const char* colour_format, va_list ap) {
  // Formatted here and printed through "%s": the toolkit reads colour codes
  // in argument text just as in the format, so the result is the same.
  char text[513];
  if (colour_caller()) {
    std::vsnprintf(text, sizeof text, colour_format, ap);
  } else {
    if (plain_attr != kNoAttr) od_set_attrib(plain_attr);
    std::vsnprintf(text, sizeof text, plain_format, ap);
  }
  od_printf("%s", text);
}

}  // namespace

void styled(int plain_attr, const char* plain_format, const char* colour_format, ...) {
  va_list ap;
  va_start(ap, colour_format);
  vstyled(plain_attr, plain_format, colour_format, ap);
  va_end(ap);
}

char ask(const char* keys, int plain_attr, const char* plain_format, const char* colour_format,
         ...) {
  va_list ap;
  va_start(ap, colour_format);
  vstyled(plain_attr, plain_format, colour_format, ap);
  va_end(ap);
  char key = od_get_answer(keys);
  od_putch(key);
  return key;
}
