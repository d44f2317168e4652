#include "toolkit/attr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Colour codes

struct ColourCase {
  const char* text;
  bool known;
  int attribute;  // expected when known
};

const ColourCase kColourCases[] = {
    // Every colour word, as foreground, from grey on black.
    {"BLACK", true, 0x00},
    {"BLUE", true, 0x01},
    {"GREEN", true, 0x02},
    {"CYAN", true, 0x03},
    {"RED", true, 0x04},
    {"MAGENTA", true, 0x05},
    {"YELLOW", true, 0x06},
    {"BROWN", true, 0x06},
    {"WHITE", true, 0x07},
    {"GREY", true, 0x07},
    {"BRIGHT", true, 0x0F},
    {"FLASHING", true, 0x87},
    // Case is ignored.
    {"white", true, 0x07},
    {"bRiGhT rEd", true, 0x0C},
    {"Bright Yellow ON Blue", true, 0x1E},
    // The second colour word is the background; others are ignored.
    {"bright white on blue", true, 0x1F},
    {"bright yellow blue", true, 0x1E},
    {"bright cyan blue", true, 0x1B},
    {"red green blue", true, 0x24},
    {"black on black", true, 0x00},
    {"yellow on brown", true, 0x66},
    {"on blue", true, 0x01},
    {"flashing bright red on white", true, 0xFC},
    {"grey on red flashing", true, 0xC7},
    {"bright bright", true, 0x0F},
    // Unknown words around known ones; blanks of any run length.
    {"very bright red", true, 0x0C},
    {"  bright \t white  on   blue  ", true, 0x1F},
    // No known word: not a colour code.
    {"", false, 0},
    {"   ", false, 0},
    {"on", false, 0},
    {"purple", false, 0},
    {"gray", false, 0},
    {"blues", false, 0},
    {"bri", false, 0},
    {"bright,white", false, 0},
    {"%s", false, 0},
};

TEST(ColourCode, Table) {
  for (const ColourCase& c : kColourCases) {
    int attribute = 0x5A;  // must survive a failed parse
    bool known = odk::parse_colour_code(
        c.text, static_cast<int>(std::strlen(c.text)), &attribute);
    EXPECT_EQ(known, c.known) << '"' << c.text << '"';
    EXPECT_EQ(attribute, c.known ? c.attribute : 0x5A) << '"' << c.text << '"';
  }
}

TEST(ColourCode, ReadsOnlyTheGivenLength) {
  const char text[] = "white on blue";
  int attribute = 0;
  ASSERT_TRUE(odk::parse_colour_code(text, 5, &attribute));
  EXPECT_EQ(attribute, 0x07);
  ASSERT_TRUE(odk::parse_colour_code(text, 10, &attribute));  // "white on b"
  EXPECT_EQ(attribute, 0x07);
  EXPECT_FALSE(odk::parse_colour_code(text, 3, &attribute));  // "whi"
  EXPECT_FALSE(odk::parse_colour_code(nullptr, 0, &attribute));
}

// ---------------------------------------------------------------------------
// A model of an ANSI.SYS terminal's attribute.

// ANSI colour number to PC colour number.
const int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Applies `seq` to a terminal whose attribute is *attr.  False when `seq`
// is not a single SGR sequence of ANSI.SYS parameters.
bool apply_ansi(const std::string& seq, int* attr, bool* resets_first) {
  if (seq.size() < 4 || seq.compare(0, 2, "\x1B[") != 0 || seq.back() != 'm')
    return false;
  std::string body = seq.substr(2, seq.size() - 3);
  std::vector<int> params;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = body.find(';', start);
    std::string p =
        body.substr(start, end == std::string::npos ? end : end - start);
    if (p.empty() || p.size() > 2) return false;
    int n = 0;
    for (char ch : p) {
      if (ch < '0' || ch > '9') return false;
      n = n * 10 + (ch - '0');
    }
    params.push_back(n);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  *resets_first = params[0] == 0;
  for (int n : params) {
    if (n == 0) {
      *attr = 0x07;
    } else if (n == 1) {
      *attr |= 0x08;
    } else if (n == 5) {
      *attr |= 0x80;
    } else if (n >= 30 && n <= 37) {
      *attr = (*attr & ~0x07) | kAnsiToPc[n - 30];
    } else if (n >= 40 && n <= 47) {
      *attr = (*attr & ~0x70) | (kAnsiToPc[n - 40] << 4);
    } else {
      return false;
    }
  }
  return true;
}

struct ChangeCase {
  int from;
  int to;
  const char* expected;
};

const ChangeCase kAnsiCases[] = {
    {0x07, 0x07, ""},  // no change
    {0x1F, 0x1F, ""},
    {0x07, 0x01, "\x1B[34m"},     // PC blue is ANSI 4
    {0x07, 0x04, "\x1B[31m"},     // PC red is ANSI 1
    {0x07, 0x03, "\x1B[36m"},     // cyan
    {0x07, 0x06, "\x1B[33m"},     // brown
    {0x07, 0x41, "\x1B[34;41m"},  // blue on red
    {0x07, 0x0F, "\x1B[1m"},      // bright on
    {0x0F, 0x0E, "\x1B[33m"},     // bright stays
    {0x0F, 0x07, "\x1B[0m"},      // bright off needs the reset
    {0x0F, 0x06, "\x1B[0;33m"},
    {0x07, 0x87, "\x1B[5m"},       // blink on
    {0x87, 0x07, "\x1B[0m"},       // blink off
    {0x9F, 0x1F, "\x1B[0;1;44m"},  // blink off, the rest set again
    {0x07, 0x1F, "\x1B[1;44m"},    // not ESC[0;1;37;44m
    {0x1F, 0x07, "\x1B[0m"},
    {0x17, 0x07, "\x1B[0m"},     // reset beats ESC[40m
    {0x12, 0x47, "\x1B[0;41m"},  // reset beats ESC[37;41m
    {0x00, 0x70, "\x1B[47m"},
    {0x00, 0x77, "\x1B[0;47m"},       // reset beats ESC[37;47m
    {0x98, 0x8F, "\x1B[37;40m"},      // tie with ESC[0;1;5m
    {odk::kAttrUnknown, 0x07, "\x1B[0m"},  // unknown: set everything
    {odk::kAttrUnknown, 0x00, "\x1B[0;30m"},
    {odk::kAttrUnknown, 0x1F, "\x1B[0;1;44m"},
    {odk::kAttrUnknown, 0xFF, "\x1B[0;1;5;47m"},
};

TEST(AnsiAttrChange, Table) {
  for (const ChangeCase& c : kAnsiCases) {
    EXPECT_EQ(odk::ansi_attr_change(c.from, c.to), c.expected)
        << std::hex << c.from << " -> " << c.to;
  }
}

// Every (from, to) pair: the sequence takes the model to `to`, and no
// shorter sequence does.  The candidates are the parameter lists
// [0] [1] [5] [30-37] [40-47], each part present or not: any other list of
// these parameters is no shorter than one of them with the same effect,
// since parameters before the last 0 and repeated ones can go, and the
// rest commute.  From an unknown state a candidate must start with 0.
TEST(AnsiAttrChange, ExhaustivelyCorrectAndShortest) {
  const int kUnknownRow = 256;
  std::vector<std::vector<std::size_t>> shortest(
      257, std::vector<std::size_t>(256, std::string::npos));
  for (int mask = 0; mask < 8; ++mask) {
    for (int fg = -1; fg < 8; ++fg) {
      for (int bg = -1; bg < 8; ++bg) {
        std::string params;
        auto add = [&params](int n) {
          if (!params.empty()) params += ';';
          params += std::to_string(n);
        };
        if (mask & 1) add(0);
        if (mask & 2) add(1);
        if (mask & 4) add(5);
        if (fg >= 0) add(30 + fg);
        if (bg >= 0) add(40 + bg);
        if (params.empty()) continue;
        std::string seq = "\x1B[" + params + "m";
        for (int from = 0; from < 256; ++from) {
          int attr = from;
          bool resets;
          ASSERT_TRUE(apply_ansi(seq, &attr, &resets)) << seq;
          std::size_t& best = shortest[from][attr];
          if (seq.size() < best) best = seq.size();
          if (resets) {
            std::size_t& best_unknown = shortest[kUnknownRow][attr];
            if (seq.size() < best_unknown) best_unknown = seq.size();
          }
        }
      }
    }
  }
  for (int row = 0; row <= 256; ++row) {
    int from = row == kUnknownRow ? odk::kAttrUnknown : row;
    for (int to = 0; to < 256; ++to) {
      std::string seq = odk::ansi_attr_change(from, to);
      if (from == to) {
        ASSERT_EQ(seq, "") << from;
        continue;
      }
      for (int start = 0; start < 256; ++start) {
        if (row != kUnknownRow && start != from) continue;
        int attr = start;
        bool resets;
        ASSERT_TRUE(apply_ansi(seq, &attr, &resets)) << from << "->" << to;
        ASSERT_EQ(attr, to) << from << "->" << to << " " << seq.substr(1)
                            << " from state " << start;
        if (row == kUnknownRow) {
          ASSERT_TRUE(resets) << to << " " << seq.substr(1);
        }
      }
      ASSERT_EQ(seq.size(), shortest[row][to])
          << from << "->" << to << " " << seq.substr(1);
    }
  }
}

// ---------------------------------------------------------------------------
// A model of an AVATAR/0 terminal's attribute.

// Applies `seq` to *attr; false when it holds anything but ^V^A a and ^V^B.
bool apply_avatar(const std::string& seq, int* attr) {
  std::size_t i = 0;
  while (i < seq.size()) {
    if (seq[i] != '\x16' || i + 1 >= seq.size()) return false;
    if (seq[i + 1] == '\x01') {
      if (i + 2 >= seq.size()) return false;
      *attr = static_cast<unsigned char>(seq[i + 2]) & 0x7F;
      i += 3;
    } else if (seq[i + 1] == '\x02') {
      *attr |= 0x80;
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

const ChangeCase kAvatarCases[] = {
    {0x07, 0x07, ""},
    {0x07, 0x1F, "\x16\x01\x1F"},
    {0x07, 0x87, "\x16\x02"},  // blink on alone
    {0x0F, 0x8F, "\x16\x02"},
    {0x87, 0x07, "\x16\x01\x07"},          // ^V^A turns blink off
    {0x87, 0x8F, "\x16\x01\x0F\x16\x02"},  // and blink must come back
    {0x07, 0x9F, "\x16\x01\x1F\x16\x02"},
    {odk::kAttrUnknown, 0x07, "\x16\x01\x07"},
    {odk::kAttrUnknown, 0x87, "\x16\x01\x07\x16\x02"},
};

TEST(AvatarAttrChange, Table) {
  for (const ChangeCase& c : kAvatarCases) {
    EXPECT_EQ(odk::avatar_attr_change(c.from, c.to), c.expected)
        << std::hex << c.from << " -> " << c.to;
  }
  EXPECT_EQ(odk::avatar_attr_change(0x07, 0x00), std::string("\x16\x01\0", 3));
}

// Every (from, to) pair against every sequence of at most two commands
// (three or more commands are longer than ^V^A a ^V^B, which reaches any
// attribute from any state).  From an unknown state a sequence must give
// the same attribute whatever the state was.
TEST(AvatarAttrChange, ExhaustivelyCorrectAndShortest) {
  std::vector<std::string> commands;
  for (int a = 0; a < 128; ++a)
    commands.push_back(std::string("\x16\x01", 2) + char(a));
  commands.push_back("\x16\x02");
  std::vector<std::string> candidates = commands;
  for (const std::string& x : commands)
    for (const std::string& y : commands) candidates.push_back(x + y);

  std::vector<std::vector<std::size_t>> shortest(
      257, std::vector<std::size_t>(256, std::string::npos));
  for (const std::string& seq : candidates) {
    int from_unknown = -1;
    bool determinate = true;
    for (int from = 0; from < 256; ++from) {
      int attr = from;
      ASSERT_TRUE(apply_avatar(seq, &attr));
      if (seq.size() < shortest[from][attr]) shortest[from][attr] = seq.size();
      if (from == 0) from_unknown = attr;
      if (attr != from_unknown) determinate = false;
    }
    if (determinate && seq.size() < shortest[256][from_unknown])
      shortest[256][from_unknown] = seq.size();
  }
  for (int row = 0; row <= 256; ++row) {
    int from = row == 256 ? odk::kAttrUnknown : row;
    for (int to = 0; to < 256; ++to) {
      std::string seq = odk::avatar_attr_change(from, to);
      if (from == to) {
        ASSERT_EQ(seq, "") << from;
        continue;
      }
      for (int start = 0; start < 256; ++start) {
        if (row != 256 && start != from) continue;
        int attr = start;
        ASSERT_TRUE(apply_avatar(seq, &attr)) << from << "->" << to;
        ASSERT_EQ(attr, to) << from << "->" << to << " from state " << start;
      }
      ASSERT_EQ(seq.size(), shortest[row][to]) << from << "->" << to;
    }
  }
}

}  // namespace
