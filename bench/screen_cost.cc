/*
 * Turns screen cases into benchmark rows and sums their line costs into one report figure per
 * group and style. register_screen only registers a callback; when the benchmark runs, it captures
 * the door code, measures the pieces and hands the sum to add_to_figure. There the rows seen so
 * far are kept in a static map, so the figure grows as more cases of its group finish.
 */
#include "bench/screen_cost.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "bench/line_cost.h"
#include "bench/report.h"
#include "tests/support/ansi.h"
#include "tests/support/temp_dir.h"

namespace {

const char* style_name(CallerStyle s) {
  return s == CallerStyle::kAnsi ? "colour" : s == CallerStyle::kAvatar ? "avatar" : "plain";
}

struct Total {
  std::map<std::string, LineCost> rows;  // by case name: a rerun replaces its row
};

std::map<std::string, Total>& totals() {
  static std::map<std::string, Total> t;
  return t;
}

void add_to_figure(const ScreenCase& c, const LineCost& cost) {
  if (cost.bytes == 0) return;  // nothing shown: the command is not built yet
  std::string key = c.group + ", " + style_name(c.style);
  Total& t = totals()[key];
  t.rows[c.name] = cost;
  LineCost sum;
  // Summed afresh from the stored rows, so a repeated case is not counted twice; add_figure then
  // replaces the figure's earlier value.
  for (const auto& r : t.rows) {
    sum.bytes += r.second.bytes;
    sum.exact_bound += r.second.exact_bound;
    sum.visual_bound += r.second.visual_bound;
  }
  std::string count = t.rows.size() > 1 ? format("%zu screens: ", t.rows.size()) : "";
  // 1010 bytes against a bound of 1000 is +1.00% and meets the target; 1050 is +5.00% and misses
  // it.
  double excess = 100.0 * (double(sum.bytes) / double(sum.exact_bound) - 1.0);
  std::string value = count + format("%zu B (bound %zu, %+.2f%%; %.1f s @2400, %.2f s @33600)",
                             sum.bytes, sum.exact_bound, excess,
                             line_seconds(sum.bytes, 2400), line_seconds(sum.bytes, 33600));
  bool colour = c.style != CallerStyle::kPlain;
  add_figure("Bytes on the line", key, value, colour ? "within 2% of bound" : "",
             !colour ? Verdict::kNone : excess <= 2.0 ? Verdict::kMet : Verdict::kMissed);
}

}  // namespace

const std::string& scratch_dir() {
  static support::TempDir dir;  // removed when the program ends
  return dir.path();
}

void register_screen(const ScreenCase& c) {
  std::string row = std::string("screen/") + c.group + "/" + style_name(c.style) + "/" + c.name;
  // The group "request walk" in colour with the name "Request_File" becomes
  // screen/request_walk/colour/Request_File.
  for (char& ch : row) {
    if (ch == ' ') ch = '_';
  }
  // The case is captured by value, since the callback runs after register_screen has returned.
  // Only the last iteration's capture is measured, outside the timed loop.
  benchmark::RegisterBenchmark(row.c_str(), [c](benchmark::State& state) {
    Captured cap;
    for (auto _ : state) {
      cap = c.run();
      benchmark::DoNotOptimize(cap.pieces.data());
    }
    if (std::getenv("VNX_BENCH_DUMP") != nullptr) {
      std::fprintf(stderr, "---- %s (errorlevel %d)\n%s\n", c.name.c_str(), cap.errorlevel,
                   support::strip_ansi(cap.whole()).c_str());
    }
    // Measure the whole run in order, so that each piece starts from the
    // attribute the earlier ones left; add up the pieces of the screen.
    AnsiCostMeter meter;
    LineCost sum;
    for (std::size_t i = 0; i < cap.pieces.size(); ++i) {
      LineCost one = meter.measure(cap.pieces[i]);
      bool wanted = false;
      // Indexes beyond the captured pieces have no effect, so a case may list more than a run
      // yields.
      for (std::size_t p : c.pieces) wanted = wanted || p == i;
      if (!wanted) continue;
      sum.bytes += one.bytes;
      sum.sgr_bytes += one.sgr_bytes;
      sum.exact_bound += one.exact_bound;
      sum.visual_bound += one.visual_bound;
    }
    state.counters["bytes"] = double(sum.bytes);
    state.counters["bound"] = double(sum.exact_bound);
    // A bound of 0 is replaced by 1 to avoid dividing by zero when nothing was shown.
    state.counters["excess_%"] =
        100.0 * (double(sum.bytes) / double(sum.exact_bound ? sum.exact_bound : 1) - 1.0);
    state.counters["blank_bound"] = double(sum.visual_bound);
    state.counters["s@2400"] = line_seconds(sum.bytes, 2400);
    state.counters["s@33600"] = line_seconds(sum.bytes, 33600);
    add_to_figure(c, sum);
  })->Iterations(3)->Unit(benchmark::kMillisecond);
}
