// The command line a Windows child program splits back into its words.

#include "toolkit/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* name;
  std::vector<std::string> words;
  const char* line;
};

TEST(CommandLine, EachWordSplitsBackAsTheRuntimeSplitsIt) {
  // The lines on the right are split by the C runtime into the words on
  // the left (its documented rules: 2n backslashes before a quote are n
  // and the quote delimits, 2n+1 are n and a literal quote, others are
  // literal).
  const Case cases[] = {
      {"plain words", {"dsz", "port", "1", "sz", "FILE.ZIP"}, "dsz port 1 sz FILE.ZIP"},
      {"a blank in a path", {"C:\\BBS Doors\\dsz.exe", "rz"}, "\"C:\\BBS Doors\\dsz.exe\" rz"},
      {"a tab", {"a\tb"}, "\"a\tb\""},
      {"an empty word", {"x", "", "y"}, "x \"\" y"},
      {"a double quote", {"say\"hi"}, "\"say\\\"hi\""},
      {"backslashes before a quote", {"a\\\\\"b"}, "\"a\\\\\\\\\\\"b\""},
      {"a trailing backslash in quotes", {"C:\\Some Dir\\"}, "\"C:\\Some Dir\\\\\""},
      {"backslashes without a quote stay", {"C:\\dir\\\\file"}, "C:\\dir\\\\file"},
      {"a trailing backslash without quotes", {"C:\\dir\\"}, "C:\\dir\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.line, odk::quote_command_line(c.words)) << c.name;
  }
}

}  // namespace
