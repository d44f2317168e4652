/*
 * Flattens text to a single newline-ended line, one character for each byte.
 */
#include "transfer/exit_reason.h"

namespace dsz {

std::string printable_line(const std::string& text) {
  std::string line;
  for (char c : text) line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
  return line + "\n";
}

}  // namespace dsz
