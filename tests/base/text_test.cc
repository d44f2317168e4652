#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AsciiUpper, OnlyLettersAToZChange) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"rePort-1.zip", "REPORT-1.ZIP"},
      {"az AZ @[`{", "AZ AZ @[`{"},           // the bytes beside the letters
      {"\xE1\x84", "\xE1\x84"},                // CP437 letters above 0x7F stay
      {std::string("a\0b", 3), std::string("A\0B", 3)},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ascii_upper(c.in), c.out) << c.in;
    if (c.in.find('\0') != std::string::npos) continue;
    std::string text = c.in;
    ascii_upper_in_place(&text[0]);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(SameIgnoringCase, LettersMatchAcrossCaseAndNothingElseDoes) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"John Smith", "JOHN SMITH", true},
      {"list1.lst", "LIST1.LST", true},
      {"", "", true},
      {"JOHN", "JOHNNY", false},   // a prefix is not the name
      {"JOHNNY", "JOHN", false},
      {"@", "`", false},            // 0x40 and 0x60 are not letters
      {"[", "{", false},
      {"\x84", "\x8E", false},      // CP437's small and capital A umlaut stay apart
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_ignoring_case(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(same_ignoring_case(std::string(c.a), std::string(c.b)), c.same) << c.a;
  }
}

TEST(IsOption, OneOrTwoDashesThenTheNameInAnyCase) {
  const struct {
    const char* arg;
    bool is_local;
  } cases[] = {
      {"-local", true},
      {"--local", true},
      {"-LOCAL", true},
      {"--LoCaL", true},
      {"local", false},     // no dash: the drop file's place
      {"---local", false},  // three dashes are not an option's
      {"-locale", false},   // a longer word is another option
      {"-loca", false},
      {"-", false},
      {"--", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_option(c.arg, "local"), c.is_local) << c.arg;
}

}  // namespace
