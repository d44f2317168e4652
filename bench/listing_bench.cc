// The file-list display: what a 100-record list costs on the line against
// the bound, and a list of a million records through the real door:
// records a second and peak memory, which must not grow with the list.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "bench/capture.h"
#include "bench/process.h"
#include "bench/report.h"
#include "bench/screen_cost.h"
#include "bench/session_script.h"
#include "door/vornix.h"
#include "tests/support/temp_dir.h"
#include "toolkit/toolkit.h"

namespace {

// A directory with a 100-record list, every fourth file there.
const std::string& hundred_dir() {
  static std::string dir = [] {
    std::string d = scratch_dir() + "/list100";
    mkdir(d.c_str(), 0755);
    prepare_door_dir(d);
    write_list_file(d, 100, 4);
    return d;
  }();
  return dir;
}

Captured view_hundred(CallerStyle style) {
  if (chdir(hundred_dir().c_str()) != 0) return Captured();
  Read_Config();
  // The prompt, the list number, Enter (the list), a key at the end.
  return capture(style, {"1", "\r", " "}, View_Files);
}

int register_hundred() {
  for (CallerStyle style : {CallerStyle::kAnsi, CallerStyle::kPlain}) {
    register_screen({"list display, 100 records", "View_Files", style,
                     [style] { return view_hundred(style); }, {2}});
  }
  return 0;
}
const int registered = register_hundred();

struct BigList {
  support::TempDir dir;
  explicit BigList(long records) {
    prepare_door_dir(dir.path());
    // Fifty of the listed files are there, whatever the list's length: a
    // board's working directory holds what was uploaded, not the list.
    write_list_file(dir.path(), records, static_cast<int>(records / 50));
  }
};

std::map<long, long>& peaks() {
  static std::map<long, long> p;
  return p;
}

void BM_ListDisplay(benchmark::State& state) {
  long records = state.range(0);
  BigList list(records);
  double seconds = 0;
  std::size_t bytes = 0;
  long peak = 0;
  for (auto _ : state) {
    Run door(vnx_launch(list.dir.path()));
    if (!to_main_menu(&door)) {
      state.SkipWithError("no main menu");
      return;
    }
    door.send("v");
    if (!door.expect("Which List")) {
      state.SkipWithError("no list prompt");
      return;
    }
    door.forget_output();
    std::size_t before = door.received();
    long long t0 = now_ns();
    door.send("1\r");
    if (!door.expect("Press any key to continue...", 600000)) {
      state.SkipWithError("the list did not end");
      return;
    }
    long long t1 = now_ns();
    seconds = static_cast<double>(t1 - t0) / 1e9;
    bytes = door.received() - before;
    state.SetIterationTime(seconds);
    peak = std::max(peak, door.peak_rss_kib());
    door.forget_output();
    door.send(" ");
    door.expect("Command:");
    door.send("g");
    struct rusage ru;
    door.finish(&ru);
  }
  peaks()[records] = peak;
  state.counters["records/s"] = static_cast<double>(records) / seconds;
  state.counters["MB/s"] = static_cast<double>(bytes) / seconds / 1e6;
  state.counters["peak_KiB"] = double(peak);
  if (records >= 1000000) {
    add_figure("List display", format("%ld records", records),
               format("%.0f records/s, %.1f MB/s on the line",
                      static_cast<double>(records) / seconds,
                      static_cast<double>(bytes) / seconds / 1e6));
  }
  if (peaks().count(1000) && peaks().count(1000000)) {
    long small = peaks()[1000], big = peaks()[1000000];
    add_figure("List display", "peak memory, 1 000 / 1 000 000 records",
               format("%.2f / %.2f MiB", static_cast<double>(small) / 1024.0,
                      static_cast<double>(big) / 1024.0),
               "flat (+256 KiB at most)", big <= small + 256 ? Verdict::kMet : Verdict::kMissed);
  }
}
BENCHMARK(BM_ListDisplay)->Arg(1000)->Arg(1000000)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
