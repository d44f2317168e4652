// Joining words into one command line that splits back into them.

#include "toolkit/command_line.h"

namespace odk {
namespace {

void append_word(const std::string& word, std::string* out) {
  if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
    *out += word;
    return;
  }
  out->push_back('"');
  std::size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a double quote follows them.
    std::size_t run = c == '"' ? 2 * backslashes + 1 : backslashes;
    out->append(run, '\\');
    backslashes = 0;
    out->push_back(c);
  }
  out->append(2 * backslashes, '\\');  // before the closing quote
  out->push_back('"');
}

}  // namespace

std::string quote_command_line(const std::vector<std::string>& words) {
  std::string line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line.push_back(' ');
    append_word(words[i], &line);
  }
  return line;
}

}  // namespace odk
