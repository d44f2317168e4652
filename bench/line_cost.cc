/*
 * Measures what a piece of ANSI output costs in bytes and computes the fewest bytes that could
 * have shown the same thing. The meter walks the bytes, following the attribute through each SGR
 * sequence, and turns what is shown into needs on that attribute. Two shortest-path searches, one
 * strict and one lenient about blanks, take those needs in stream order and price each change of
 * attribute with the SGR cost function. The attribute and any unfinished escape sequence carry
 * over between calls, so pieces must be measured in the order they were sent.
 */
#include "bench/line_cost.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kBright = 0x08;
constexpr int kBlink = 0x80;
constexpr int kStates = 257;  // 0-255, and 256 for the unknown state
constexpr long kInf = 1L << 40;

// The unknown attribute is negative, so it gets slot 256, after the real ones.
int state_index(int attr) { return attr < 0 ? 256 : attr; }

// Length of the decimal parameters in a list, separators included.
int params_length(const std::vector<int>& params) {
  int n = 0;
  for (int p : params) n += p >= 10 ? 2 : 1;
  return n + static_cast<int>(params.size()) - 1;
}

// Swaps bits 0 and 2, since the attribute byte and SGR order red and blue oppositely: 1 (blue)
// becomes 4, giving 34 or 44.
int ansi_colour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc >> 2) & 1); }

// Applies one SGR parameter list to an attribute (kUnknownAttr allowed).
int apply_sgr(int attr, const std::string& params) {
  std::vector<int> list;
  std::size_t i = 0;
  while (true) {
    std::size_t j = params.find(';', i);
    std::string p = params.substr(i, j == std::string::npos ? std::string::npos : j - i);
    // An empty parameter counts as 0, so ESC [ m is a reset.
    list.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  for (int p : list) {
    if (p == 0) {
      attr = 7;
      continue;
    }
    if (attr < 0) continue;  // still unknown: a part set on an unknown rest
    if (p == 1) attr |= kBright;
    else if (p == 5) attr |= kBlink;
    else if (p == 22) attr &= ~kBright;
    else if (p == 25) attr &= ~kBlink;
    else if (p >= 30 && p <= 37) attr = (attr & ~0x07) | ansi_colour(p - 30);
    else if (p >= 40 && p <= 47) attr = (attr & ~0x70) | (ansi_colour(p - 40) << 4);
    else if (p == 39) attr = (attr & ~0x07) | 7;
    else if (p == 49) attr &= ~0x70;
  }
  return attr;
}

// What an event needs of the attribute.
struct Need {
  enum Kind { kNone, kExact, kBackground } kind;
  int value;  // the attribute, or the background (0-7)
  bool operator==(const Need& o) const { return kind == o.kind && value == o.value; }
  bool allows(int attr) const {
    if (kind == kNone) return true;
    if (attr < 0) return false;
    return kind == kExact ? attr == value : ((attr >> 4) & 7) == value;
  }
};

// A shortest-path over attribute states, event by event.
class Bound {
 public:
  // Only the starting attribute is reachable, at no cost.
  explicit Bound(int start) : cost_(kStates, kInf) { cost_[state_index(start)] = 0; }

  void need(const Need& n) {
    if (n.kind == Need::kNone) return;
    if (have_last_ && n == last_) return;  // staying costs nothing
    last_ = n;
    have_last_ = true;
    std::vector<int> reachable;
    for (int s = 0; s < kStates; ++s)
      if (cost_[s] < kInf) reachable.push_back(s);
    std::vector<long> next(kStates, kInf);
    // The unknown slot is left out: once a need is met the attribute is known. An exact need
    // leaves one reachable state, a background need 32, so the choice among those stays open until
    // later needs settle it.
    for (int to = 0; to < 256; ++to) {
      if (!n.allows(to)) continue;
      long best = kInf;
      for (int from : reachable) {
        int from_attr = from == 256 ? kUnknownAttr : from;
        best = std::min(best, cost_[from] + sgr_cost(from_attr, to));
      }
      next[to] = best;
    }
    cost_.swap(next);
  }

  long least() const { return *std::min_element(cost_.begin(), cost_.end()); }

 private:
  std::vector<long> cost_;
  Need last_{Need::kNone, 0};
  bool have_last_ = false;
};

}  // namespace

int sgr_cost(int from, int to) {
  if (from == to) return 0;
  int fg = to & 7, bg = (to >> 4) & 7;
  std::vector<int> reset = {0};
  if (to & kBright) reset.push_back(1);
  if (to & kBlink) reset.push_back(5);
  if (fg != 7) reset.push_back(30 + ansi_colour(fg));
  if (bg != 0) reset.push_back(40 + ansi_colour(bg));
  int best = 3 + params_length(reset);
  // Without a reset, bright and blink can only be added, so this route needs a known start with
  // neither to turn off. From 7 to 0x1F the reset list 0;1;44 takes 9 bytes and the changes 1;44
  // take 7, so 7 wins.
  if (from >= 0 && (from & ~to & (kBright | kBlink)) == 0) {
    std::vector<int> changed;
    if ((to & kBright) && !(from & kBright)) changed.push_back(1);
    if ((to & kBlink) && !(from & kBlink)) changed.push_back(5);
    if (fg != (from & 7)) changed.push_back(30 + ansi_colour(fg));
    if (bg != ((from >> 4) & 7)) changed.push_back(40 + ansi_colour(bg));
    best = std::min(best, 3 + params_length(changed));
  }
  return best;
}

LineCost AnsiCostMeter::measure(const std::string& piece) {
  LineCost cost;
  std::string s = pending_ + piece;
  pending_.clear();
  Bound exact(attr_), visual(attr_);
  std::size_t fixed = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 0x1B) {
      // Unfinished sequences are held back and counted in the piece that completes them.
      if (i + 1 >= s.size()) {
        pending_ = s.substr(i);
        break;
      }
      if (s[i + 1] != '[') {
        fixed += 2;
        i += 2;
        continue;
      }
      std::size_t j = i + 2;
      while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
      if (j >= s.size()) {
        pending_ = s.substr(i);
        break;
      }
      std::size_t len = j + 1 - i;
      if (s[j] == 'm') {
        attr_ = apply_sgr(attr_, s.substr(i + 2, j - i - 2));
        // SGR bytes stay out of the fixed count, because the bounds replace them with their own.
        cost.sgr_bytes += len;
      } else {
        fixed += len;
        // An erase paints with the current background, so it constrains the bound though it prints
        // nothing.
        if ((s[j] == 'J' || s[j] == 'K') && attr_ >= 0) {
          Need fill{Need::kBackground, (attr_ >> 4) & 7};
          exact.need(fill);
          visual.need(fill);
        }
      }
      i = j + 1;
      continue;
    }
    ++fixed;
    ++i;
    if (c < 0x20 || attr_ < 0) continue;  // controls show nothing
    Need glyph{Need::kExact, attr_};
    exact.need(glyph);
    bool blank = c == ' ' || c == 0xFF;
    visual.need(blank ? Need{Need::kBackground, (attr_ >> 4) & 7} : glyph);
  }
  // What follows this piece relies on the attribute it leaves.
  if (attr_ >= 0) {
    exact.need(Need{Need::kExact, attr_});
    visual.need(Need{Need::kExact, attr_});
  }
  cost.bytes = s.size() - pending_.size();
  cost.exact_bound = fixed + static_cast<std::size_t>(exact.least());
  cost.visual_bound = fixed + static_cast<std::size_t>(visual.least());
  return cost;
}
