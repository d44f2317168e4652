// Text from outside made safe to show.

#include "toolkit/harmless.h"

#include "toolkit/toolkit.h"

std::string od_harmless(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) c = harmless_byte(static_cast<unsigned char>(c));
  return shown;
}
