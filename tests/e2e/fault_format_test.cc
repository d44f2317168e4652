// No format string is ever built from outside text: in the door's and the
// toolkit's sources every formatted-output call takes its format as a
// string literal, so a caller's name, a typed text or a data file's bytes
// can only ever be an argument.  The sources are read as they stand.

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> sources(const std::string& dir) {
  std::vector<std::string> files;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return files;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string path = dir + "/" + n;
    if (e->d_type == DT_DIR) {
      for (const std::string& f : sources(path)) files.push_back(f);
    } else if (n.size() > 3 && n.compare(n.size() - 3, 3, ".cc") == 0) {
      files.push_back(path);
    }
  }
  closedir(d);
  return files;
}

// The text with comments blanked out; string and character literals kept.
std::string without_comments(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"' || s[i] == '\'') {
      char q = s[i];
      out += s[i++];
      while (i < s.size() && s[i] != q) {
        if (s[i] == '\\' && i + 1 < s.size()) out += s[i++];
        out += s[i++];
      }
      if (i < s.size()) out += s[i];
    } else if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
      out += '\n';
    } else if (s.compare(i, 2, "/*") == 0) {
      std::size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? s.size() : end + 1;
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

// The arguments of the call whose "(" is at `open`, as written.
std::vector<std::string> call_arguments(const std::string& s, std::size_t open) {
  std::vector<std::string> args(1);
  int depth = 0;
  for (std::size_t i = open + 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != c) j += s[j] == '\\' ? 2 : 1;
      args.back() += s.substr(i, j + 1 - i);
      i = j;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) return args;
      --depth;
    }
    if (c == ',' && depth == 0) {
      args.emplace_back();
      continue;
    }
    args.back() += c;
  }
  return args;
}

// A string literal, or a constant of the sources (kName): text fixed at
// compile time either way.
bool is_literal(const std::string& arg) {
  std::size_t i = arg.find_first_not_of(" \t\r\n");
  if (i == std::string::npos) return false;
  if (arg[i] == '"') return true;
  return arg[i] == 'k' && i + 1 < arg.size() && std::isupper(static_cast<unsigned char>(arg[i + 1])) &&
         arg.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_ \t\r\n", i) ==
             std::string::npos;
}

struct Checked {
  std::string function;
  int format_arg;  // which argument is the format
};

bool is_identifier_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// When `name` is a parameter "const char* name" of the function whose body
// holds position `at`: that function and the parameter's place.
bool enclosing_parameter(const std::string& text, std::size_t at, const std::string& name,
                         Checked* wrapper) {
  for (const char* form : {"const char* ", "const char *"}) {
    std::size_t p = text.rfind(form + name, at);
    if (p == std::string::npos) continue;
    std::size_t after = p + std::string(form).size() + name.size();
    if (after < text.size() && is_identifier_char(text[after])) continue;
    // Back to the signature's "(": the parameter's place is the number of
    // commas between.
    int depth = 0, index = 0;
    std::size_t i = p;
    while (i > 0) {
      --i;
      char c = text[i];
      if (c == ')') ++depth;
      if (c == '(') {
        if (depth == 0) break;
        --depth;
      }
      if (c == ',' && depth == 0) ++index;
    }
    std::size_t end = text.find_last_not_of(" \t\r\n", i - 1);
    std::size_t begin = end;
    while (begin > 0 && is_identifier_char(text[begin - 1])) --begin;
    wrapper->function = text.substr(begin, end + 1 - begin);
    wrapper->format_arg = index;
    return !wrapper->function.empty();
  }
  return false;
}

// Every formatted-output call in the door and the toolkit, and every call
// of a function that hands its own parameter on as a format, takes a
// literal (or a constant of the sources) as its format.
TEST(FormatStrings, EveryFormattedOutputCallTakesALiteralFormat) {
  std::vector<Checked> checked = {
      {"od_printf", 0}, {"styled", 1}, {"styled", 2}, {"printf", 0},
      {"fprintf", 1},   {"sprintf", 1}, {"snprintf", 2},
  };
  std::vector<std::string> texts, files = sources(std::string(VNX_SOURCE_DIR) + "/door");
  for (const std::string& f : sources(std::string(VNX_SOURCE_DIR) + "/toolkit")) files.push_back(f);
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    texts.push_back(without_comments(ss.str()));
  }
  int calls = 0;
  for (std::size_t k = 0; k < checked.size(); ++k) {
    const Checked c = checked[k];
    for (std::size_t f = 0; f < files.size(); ++f) {
      const std::string& text = texts[f];
      for (std::size_t at = text.find(c.function); at != std::string::npos;
           at = text.find(c.function, at + 1)) {
        // A whole identifier (std::printf counts, vsnprintf does not),
        // followed by its argument list.
        if (at > 0 && is_identifier_char(text[at - 1])) continue;
        std::size_t open = text.find_first_not_of(" \t\r\n", at + c.function.size());
        if (open == std::string::npos || text[open] != '(') continue;
        std::vector<std::string> args = call_arguments(text, open);
        // Definitions and declarations name their parameters' types.
        if (args[0].find("const char*") != std::string::npos ||
            args[0].find("const char *") != std::string::npos ||
            args[0].find("int ") != std::string::npos)
          continue;
        std::size_t line = 1 + std::count(text.begin(), text.begin() + at, '\n');
        ++calls;
        ASSERT_LT(static_cast<std::size_t>(c.format_arg), args.size()) << files[f] << ":" << line;
        const std::string& arg = args[c.format_arg];
        if (is_literal(arg)) continue;
        std::string name = arg.substr(arg.find_first_not_of(" \t\r\n"));
        name = name.substr(0, name.find_last_not_of(" \t\r\n") + 1);
        Checked wrapper;
        if (enclosing_parameter(text, at, name, &wrapper)) {
          // A format handed on from the caller: every call of the wrapper
          // is checked in turn.
          bool known = false;
          for (const Checked& o : checked)
            known = known || (o.function == wrapper.function && o.format_arg == wrapper.format_arg);
          if (!known) checked.push_back(wrapper);
          continue;
        }
        ADD_FAILURE() << files[f] << ":" << line << ": " << c.function << " with the format "
                      << arg;
      }
    }
  }
  EXPECT_GT(calls, 0);
}

}  // namespace
