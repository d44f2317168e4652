// Fitting the console's status line: words before keys.

#include "toolkit/status_line.h"

#include <algorithm>
#include <numeric>

namespace odk {
namespace {

// The line with each key in its long or short form, the dropped ones left
// out; `tight` uses single blanks between the parts.
std::string compose(const StatusLine& line, bool short_head, const std::vector<bool>& shortened,
                    const std::vector<bool>& dropped) {
  bool tight = short_head;
  std::string text = short_head ? line.short_head : line.head;
  bool first = true;
  for (std::size_t i = 0; i < line.keys.size(); ++i) {
    if (dropped[i]) continue;
    const char* bar = line.question ? (tight ? " " : "  ") : (tight ? " | " : "  |  ");
    // The bar goes before the first key that is shown, not before key 0, so dropping the leading
    // keys still leaves the head set off from the rest.
    text += first ? bar : (tight ? " " : "  ");
    text += shortened[i] ? line.keys[i].key : line.keys[i].words;
    first = false;
  }
  return text;
}

}  // namespace

// Gives up as little as it can, composing again after each step and stopping once the text fits:
// long words first, then the long head, then whole keys, and last the tail of the text. Width is
// counted in bytes, and a shorter text is not padded.
std::string fit_status_line(const StatusLine& line, std::size_t width) {
  std::size_t n = line.keys.size();
  // The keys from the least needed to the most; among equals, later first.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (line.keys[a].need != line.keys[b].need) return line.keys[a].need < line.keys[b].need;
    return a > b;
  });
  std::vector<bool> shortened(n, false), dropped(n, false);
  std::string text = compose(line, false, shortened, dropped);
  for (std::size_t i = 0; i < n && text.size() > width; ++i) {
    shortened[order[i]] = true;
    text = compose(line, false, shortened, dropped);
  }
  // Still too long here means the loop ran out, so every key is already in its short form.
  if (text.size() > width) text = compose(line, true, shortened, dropped);
  for (std::size_t i = 0; i < n && text.size() > width; ++i) {
    dropped[order[i]] = true;
    text = compose(line, true, shortened, dropped);
  }
  // Reached too long only with no keys left, so this cuts the head itself.
  if (text.size() > width) text.resize(width);
  return text;
}

StatusLine watching_status_line(const std::string& node, const std::string& user,
                                const std::string& minutes, bool paging,
                                const std::string& activity) {
  StatusLine line;
  line.head = " Node " + node + "  " + user + "  " + minutes + " min left";
  line.short_head = " N" + node + " " + user + " " + minutes + "m";
  if (!activity.empty()) {
    line.head += "  " + activity;
    line.short_head += " " + activity;
  }
  // The last number ranks need and not position: keys show in the order pushed. If the line is 8
  // too wide, "+/- time" (1) shrinks first and saves 5, then "R return" (2) saves 7, and the rest
  // keep their words.
  if (paging) line.keys.push_back({"PAGING YOU: A answers", "PAGE: A", 6});
  line.keys.push_back({"C chat", "C", 3});
  line.keys.push_back({"+/- time", "+/-", 1});
  line.keys.push_back({"H hang up", "H", 4});
  line.keys.push_back({"R return", "R", 2});
  line.keys.push_back({"Q detach", "Q", 5});
  return line;
}

}  // namespace odk
