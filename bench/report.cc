/*
 * Collects measured figures in one process-wide list and prints them as a Markdown table.
 * add_figure appends to the list or overwrites an entry in place; print_figures sorts that same
 * list by group, fits the columns to the widest entries and writes the rows. The list has no lock,
 * so figures must be added from one thread at a time.
 */
#include "bench/report.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

namespace {

struct Figure {
  std::string group, name, value, target;
  Verdict verdict;
};

std::vector<Figure>& figures() {
  static std::vector<Figure> all;
  return all;
}

}  // namespace

void add_figure(const std::string& group, const std::string& name,
                const std::string& value, const std::string& target, Verdict verdict) {
  for (Figure& f : figures()) {
    if (f.group == group && f.name == name) {
      f = Figure{group, name, value, target, verdict};
      return;
    }
  }
  figures().push_back(Figure{group, name, value, target, verdict});
}

std::string format(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  // Longer results are cut to 511 characters.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

void print_figures(std::FILE* out) {
  if (figures().empty()) return;
  // Grouped, the groups in a fixed order, each in the order first recorded.
  static const char* const kOrder[] = {"Start-up", "Bytes on the line", "List display",
                                       "Transfers", "Many nodes"};
  auto rank = [](const Figure& f) {
    for (int i = 0; i < 5; ++i) {
      if (f.group == kOrder[i]) return i;
    }
    // Groups not named in kOrder come last; the stable sort keeps their recording order.
    return 5;
  };
  std::stable_sort(figures().begin(), figures().end(),
                   [&](const Figure& a, const Figure& b) { return rank(a) < rank(b); });
  // Six is the width of the headings "Figure" and "Target"; the 2 below is for the ": " in the
  // label.
  std::size_t w[3] = {6, 6, 6};
  for (const Figure& f : figures()) {
    w[0] = std::max(w[0], f.group.size() + 2 + f.name.size());
    w[1] = std::max(w[1], f.value.size());
    w[2] = std::max(w[2], f.target.size());
  }
  std::fprintf(out, "\n| %-*s | %*s | %-*s | Met |\n", int(w[0]), "Figure", int(w[1]),
               "Value", int(w[2]), "Target");
  // A width of 6 gives 8 dashes, covering the blanks beside the cell, or 7 and the colon that
  // aligns values right.
  std::fprintf(out, "|%s|%s:|%s|-----|\n", std::string(w[0] + 2, '-').c_str(),
               std::string(w[1] + 1, '-').c_str(), std::string(w[2] + 2, '-').c_str());
  for (const Figure& f : figures()) {
    const char* met = f.verdict == Verdict::kMet ? "yes" : f.verdict == Verdict::kMissed ? "NO" : "";
    std::string label = f.group + ": " + f.name;
    std::fprintf(out, "| %-*s | %*s | %-*s | %-3s |\n", int(w[0]), label.c_str(), int(w[1]),
                 f.value.c_str(), int(w[2]), f.target.c_str(), met);
  }
  std::fflush(out);
}
