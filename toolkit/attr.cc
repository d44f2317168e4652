#include "toolkit/attr.h"
#include "base/text.h"

#include <cstring>

namespace odk {

namespace {

constexpr int kBright = 0x08;
constexpr int kBlink = 0x80;

struct ColourWord {
  const char* name;
  int colour;  // PC colour number, or -1 for BRIGHT and FLASHING
  int bits;    // bits set by BRIGHT and FLASHING
};

const ColourWord kWords[] = {
    {"BLACK", 0, 0},  {"BLUE", 1, 0},          {"GREEN", 2, 0},
    {"CYAN", 3, 0},   {"RED", 4, 0},           {"MAGENTA", 5, 0},
    {"YELLOW", 6, 0}, {"BROWN", 6, 0},         {"WHITE", 7, 0},
    {"GREY", 7, 0},   {"BRIGHT", -1, kBright}, {"FLASHING", -1, kBlink},
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The entry for word [word, word + n), or null when it is not known.
const ColourWord* find_word(const char* word, int n) {
  for (const ColourWord& w : kWords) {
    if (static_cast<int>(std::strlen(w.name)) != n) continue;
    int i = 0;
    while (i < n && ascii_upper(word[i]) == w.name[i]) ++i;
    if (i == n) return &w;
  }
  return nullptr;
}

// ANSI numbers colours with bits 0 and 2 of the PC number swapped.
int ansi_colour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc >> 2) & 1); }

void add_param(std::string* params, int n) {
  if (!params->empty()) params->push_back(';');
  params->append(std::to_string(n));
}

std::string sgr(const std::string& params) { return "\x1B[" + params + "m"; }

}  // namespace

bool parse_colour_code(const char* text, int length, int* attribute) {
  int attr = 7;
  int colours_seen = 0;
  bool known = false;
  int i = 0;
  while (i < length) {
    while (i < length && is_blank(text[i])) ++i;
    int start = i;
    while (i < length && !is_blank(text[i])) ++i;
    if (i == start) break;
    const ColourWord* w = find_word(text + start, i - start);
    if (w == nullptr) continue;
    known = true;
    if (w->colour < 0) {
      attr |= w->bits;
    } else if (colours_seen == 0) {
      attr = (attr & ~0x07) | w->colour;
      ++colours_seen;
    } else if (colours_seen == 1) {
      attr = (attr & ~0x70) | (w->colour << 4);
      ++colours_seen;
    }
  }
  if (known) *attribute = attr;
  return known;
}

std::string ansi_attr_change(int from, int to) {
  to &= 0xFF;
  bool known = from >= 0 && from <= 0xFF;
  if (known && from == to) return std::string();
  int to_fg = to & 0x07;
  int to_bg = (to >> 4) & 0x07;

  // After the reset the terminal is grey on black, neither bright nor
  // blinking: only what differs from that is set again.
  std::string reset = "0";
  if (to & kBright) add_param(&reset, 1);
  if (to & kBlink) add_param(&reset, 5);
  if (to_fg != 7) add_param(&reset, 30 + ansi_colour(to_fg));
  if (to_bg != 0) add_param(&reset, 40 + ansi_colour(to_bg));

  // ANSI.SYS cannot switch bright or blink off except by the reset.
  if (!known || (from & ~to & (kBright | kBlink)) != 0) return sgr(reset);

  std::string changed;
  if ((to & kBright) && !(from & kBright)) add_param(&changed, 1);
  if ((to & kBlink) && !(from & kBlink)) add_param(&changed, 5);
  if (to_fg != (from & 0x07)) add_param(&changed, 30 + ansi_colour(to_fg));
  if (to_bg != ((from >> 4) & 0x07))
    add_param(&changed, 40 + ansi_colour(to_bg));
  return sgr(changed.size() <= reset.size() ? changed : reset);
}

std::string avatar_attr_change(int from, int to) {
  to &= 0xFF;
  bool known = from >= 0 && from <= 0xFF;
  if (known && from == to) return std::string();
  std::string out;
  bool blink_on_only = known && (from & 0x7F) == (to & 0x7F) &&
                       !(from & kBlink) && (to & kBlink);
  if (!blink_on_only) {
    // ^V^A sets bits 0-6 and leaves blink off.
    out += "\x16\x01";
    out.push_back(static_cast<char>(to & 0x7F));
  }
  if (to & kBlink) out += "\x16\x02";
  return out;
}

}  // namespace odk
