#include "door/help/colouring.h"

#include <cctype>
#include <cstring>

namespace {

// Punctuation drawn in bright white.
constexpr char kPunctuation[] = ".,'-/_";
// Marks in running text drawn in bright blue.
constexpr char kMarks[] = "#?";
// Words drawn in bright white.
const char* const kEmphasised[] = {"EDIT", "DELETE"};
// Names drawn in bright cyan, their apostrophes in bright white.
const char* const kQuotedNames[] = {"'List #'", "'File?.Lst'", "'I'"};

const char* colour_name(Colour colour) {
  switch (colour) {
    case Colour::kBrightBlue: return "bright blue";
    case Colour::kBrightWhite: return "bright white";
    case Colour::kBrightYellow: return "bright yellow";
    case Colour::kBrightCyan: return "bright cyan";
    case Colour::kNone: break;
  }
  return nullptr;
}

bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\r'; }
bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_punctuation(char c) { return c != '\0' && std::strchr(kPunctuation, c) != nullptr; }
bool is_mark(char c) { return c != '\0' && std::strchr(kMarks, c) != nullptr; }

bool has_codes(const std::string& text) { return text.find('`') != std::string::npos; }

bool starts_with_at(const std::string& text, std::size_t at, const char* prefix) {
  return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// Builds a coloured line one character at a time.
class Painter {
 public:
  void put(char c, Colour colour) {
    if (!is_blank(c) && colour != current_) {
      out_ += colour_code(colour);
      current_ = colour;
    }
    out_ += c;
  }
  void put(const std::string& text, std::size_t at, std::size_t n, Colour colour) {
    for (std::size_t i = at; i < at + n; ++i) put(text[i], colour);
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
  Colour current_ = Colour::kNone;
};

// Length of the quoted name at `at`, or 0.
std::size_t quoted_name_at(const std::string& text, std::size_t at) {
  for (const char* name : kQuotedNames) {
    if (starts_with_at(text, at, name)) return std::strlen(name);
  }
  return 0;
}

// Length of the emphasised word at `at` (a whole word), or 0.
std::size_t emphasised_at(const std::string& text, std::size_t at) {
  if (at > 0 && is_letter(text[at - 1])) return 0;
  for (const char* word : kEmphasised) {
    std::size_t n = std::strlen(word);
    if (starts_with_at(text, at, word) && (at + n == text.size() || !is_letter(text[at + n]))) {
      return n;
    }
  }
  return 0;
}

// Length of a command such as "(V)iew List" at `at`: a bracketed letter at
// the start of a word and the rest of the command up to the next
// punctuation mark.  0 when there is none.
std::size_t command_at(const std::string& text, std::size_t at) {
  if (at + 2 >= text.size() || text[at] != '(' || !is_letter(text[at + 1]) ||
      text[at + 2] != ')') {
    return 0;
  }
  if (at > 0 && !is_blank(text[at - 1])) return 0;  // "File(s)" is no command
  std::size_t end = at + 3;
  while (end < text.size() && !is_punctuation(text[end])) ++end;
  return end - at;
}

}  // namespace

std::string colour_code(Colour colour) {
  const char* name = colour_name(colour);
  return name == nullptr ? std::string() : std::string("`") + name + "`";
}

std::string colour_title(const std::string& plain, Colour frame, Colour words) {
  if (has_codes(plain)) return plain;
  Painter painter;
  for (char c : plain) {
    bool framing = c == '[' || c == ']' || is_punctuation(c);
    painter.put(c, framing ? frame : words);
  }
  return painter.take();
}

std::string colour_body(const std::string& plain, Colour system_name) {
  if (has_codes(plain)) return plain;
  Painter painter;
  std::size_t i = 0;
  while (i < plain.size()) {
    std::size_t n;
    if (starts_with_at(plain, i, "%s")) {
      painter.put(plain, i, 2, system_name);
      i += 2;
    } else if ((n = quoted_name_at(plain, i)) != 0) {
      painter.put(plain[i], Colour::kBrightWhite);
      painter.put(plain, i + 1, n - 2, Colour::kBrightCyan);
      painter.put(plain[i + n - 1], Colour::kBrightWhite);
      i += n;
    } else if ((n = command_at(plain, i)) != 0) {
      painter.put(plain[i], Colour::kBrightBlue);
      painter.put(plain[i + 1], Colour::kBrightWhite);
      painter.put(plain[i + 2], Colour::kBrightBlue);
      painter.put(plain, i + 3, n - 3, Colour::kBrightCyan);
      i += n;
    } else if ((n = emphasised_at(plain, i)) != 0) {
      painter.put(plain, i, n, Colour::kBrightWhite);
      i += n;
    } else {
      char c = plain[i++];
      Colour colour = is_punctuation(c) ? Colour::kBrightWhite
                      : is_mark(c)      ? Colour::kBrightBlue
                                        : Colour::kBrightYellow;
      painter.put(c, colour);
    }
  }
  return painter.take();
}

void end_in(Colour colour, std::string* text) {
  std::string code = colour_code(colour);
  std::size_t close = text->rfind('`');
  if (close != std::string::npos && close > 0) {
    std::size_t open = text->rfind('`', close - 1);
    if (open != std::string::npos && text->compare(open, close - open + 1, code) == 0) return;
  }
  *text += code;
}
