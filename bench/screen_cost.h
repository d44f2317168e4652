// Benchmarks of what a screen costs on the line: each case captures a
// scripted run of door code (bench/capture.h) and measures some of its
// pieces against the least any ANSI encoder could send (bench/line_cost.h).

#ifndef VORNIX_BENCH_SCREEN_COST_H_
#define VORNIX_BENCH_SCREEN_COST_H_

#include <functional>
#include <string>
#include <vector>

#include "bench/capture.h"

struct ScreenCase {
  std::string group;                 // the figure the case adds to ("help screens")
  std::string name;                  // one row: "LDBHELP"
  CallerStyle style;
  std::function<Captured()> run;     // runs the door code once
  std::vector<std::size_t> pieces;   // which pieces are the screen
};

// Registers a Google Benchmark row for the case; its counters are the
// bytes, the bound, the excess over the bound and the time at 2400 and
// 33600 bps.  Every case also adds to the figure of its group and style.
void register_screen(const ScreenCase& c);

// A fresh scratch directory for the cases that need files, made once;
// the capture runs there.
const std::string& scratch_dir();

#endif  // VORNIX_BENCH_SCREEN_COST_H_
