// Letter case in the programs' texts: file names, commands, options and
// callers' names are compared and shown without regard to case, always by
// the ASCII letters alone, whatever the locale (a CP437 byte above 0x7F is
// never changed).

#ifndef VORNIX_BASE_TEXT_H_
#define VORNIX_BASE_TEXT_H_

#include <string>

// `c` with a to z made A to Z; every other byte as it is.
char ascii_upper(char c);

// `text` with a to z made A to Z.
std::string ascii_upper(std::string text);

// Makes a to z of the NUL-terminated `text` A to Z, in place.
void ascii_upper_in_place(char* text);

// Whether `a` and `b` are the same text once a to z count as A to Z.
bool same_ignoring_case(const char* a, const char* b);
inline bool same_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && same_ignoring_case(a.c_str(), b.c_str());
}

// Whether command-line word `arg` is the option `name`: one or two dashes,
// then `name` in any letter case ("-Local", "--local").
bool is_option(const char* arg, const char* name);

#endif  // VORNIX_BASE_TEXT_H_
