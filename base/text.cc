/*
 * Folds case by the ASCII range alone; the comparisons fold both sides one character at a time.
 */
#include "base/text.h"

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ascii_upper(std::string text) {
  for (char& c : text) c = ascii_upper(c);
  return text;
}

void ascii_upper_in_place(char* text) {
  for (; *text != '\0'; ++text) *text = ascii_upper(*text);
}

bool is_option(const char* arg, const char* name) {
  if (arg[0] != '-') return false;
  return same_ignoring_case(arg[1] == '-' ? arg + 2 : arg + 1, name);
}

bool same_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (ascii_upper(*a) != ascii_upper(*b)) return false;
  }
  // At least one text has ended here, so they match only if both have: "ab" against "abc" compares
  // '\0' with 'c'.
  return *a == *b;
}
