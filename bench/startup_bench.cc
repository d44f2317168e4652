// Start-up: the time from the exec of vnx to its first byte on the line,
// against the same for a minimal static C program in the same run; and
// the peak resident memory of a whole session.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/process.h"
#include "bench/report.h"
#include "bench/session_script.h"
#include "tests/support/ansi.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

// Takes its own copy, so sorting leaves the caller's samples in their order. With an even count it
// picks the upper of the two middle values: for 200 samples, index 100, the 101st smallest. Empty
// input gives 0.
double median(std::vector<long long> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : double(v[v.size() / 2]);
}

void BM_StartUp(benchmark::State& state) {
  support::TempDir dir;
  prepare_door_dir(dir.path());
  std::vector<long long> door_ns, yard_ns;
  for (auto _ : state) {
    {
      // The yardstick runs inside each iteration, just before vnx, so both meet the machine in
      // much the same state. The block ends its Run before the door is launched.
      Launch launch;
      launch.program = support::program("first_byte");
      launch.dir = dir.path();
      Run yard(launch);
      yard_ns.push_back(yard.first_byte_ns());
      struct rusage ru;
      yard.finish(&ru);
    }
    Run door(vnx_launch(dir.path()));
    long long ns = door.first_byte_ns();
    door_ns.push_back(ns);
    // Manual time takes seconds, so nanoseconds are divided by 1e9. Only the door's wait for its
    // first byte counts; the yardstick run and the reaping stay out of the row's time.
    state.SetIterationTime(double(ns) / 1e9);
    door.hang_up();  // only the first byte was wanted
    struct rusage ru;
    door.finish(&ru);
  }
  double d = median(door_ns), y = median(yard_ns);
  // Ratio of the two medians, not a median of per-iteration ratios: 900 us against 500 us gives
  // 1.80, within the target of 2.
  double ratio = d / y;
  state.counters["vnx_us"] = d / 1e3;
  state.counters["static_c_us"] = y / 1e3;
  state.counters["ratio"] = ratio;
  add_figure("Start-up", "exec to first byte, vnx", format("%.0f us", d / 1e3));
  add_figure("Start-up", "exec to first byte, static C", format("%.0f us", y / 1e3));
  add_figure("Start-up", "ratio vnx / static C", format("%.2f", ratio), "<= 2",
             ratio <= 2.0 ? Verdict::kMet : Verdict::kMissed);
}
BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// The log-on notice with nothing to say, on tables of 50 slots each, every
// one in use by other callers: from the exec to the end of the line.
void BM_NoticeNothingToSay(benchmark::State& state) {
  support::TempDir dir;
  prepare_door_dir(dir.path());
  std::vector<SlipRecord> records;
  // Fills every slot with a different requester. None of the names is the drop file's default
  // caller, Quiet Reader.
  for (int i = 0; i < kSlipSlots; ++i) {
    std::string name = "Caller " + std::to_string(i);
    records.push_back(support::slip(name.c_str(), "Owner", "FILE.ZIP"));
  }
  support::write_file(dir.path() + "/REQUESTS.DAT", support::slip_table(records));
  support::write_file(dir.path() + "/SLIPS.DAT", support::slip_table(records));
  support::write_file(dir.path() + "/FILE.ZIP", "here");
  std::vector<long long> ns;
  std::size_t bytes = 0;
  for (auto _ : state) {
    Launch launch = vnx_launch(dir.path());
    launch.args.push_back("-notice");
    Run notice(launch);
    // The end of the line is timed first; finish then reaps the program and supplies the exit
    // status checked below.
    long long end = notice.line_end_ns();
    struct rusage ru;
    int status = notice.finish(&ru);
    if (end < 0 || status != 0) {
      state.SkipWithError("the notice did not end by itself with status 0");
      return;
    }
    ns.push_back(end);
    // A sum over all iterations, so the "no byte" target holds only if not one run sent anything.
    bytes += notice.received();
    state.SetIterationTime(double(end) / 1e9);
  }
  double d = median(ns);
  state.counters["notice_us"] = d / 1e3;
  state.counters["bytes"] = double(bytes);
  // The median is in nanoseconds, so 50e6 is the 50 ms limit.
  add_figure("Start-up", "log-on notice, nothing to say (50-slot tables): exec to exit",
             format("%.0f us, %zu bytes sent", d / 1e3, bytes), "< 50 ms, no byte",
             d < 50e6 && bytes == 0 ? Verdict::kMet : Verdict::kMissed);
}
BENCHMARK(BM_NoticeNothingToSay)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_SessionMemory(benchmark::State& state) {
  long peak_kib = 0;
  int status = 0;
  for (auto _ : state) {
    support::TempDir dir;  // each session on a fresh board
    prepare_door_dir(dir.path());
    Run door(vnx_launch(dir.path()));
    long peak = -1;
    play_full_session(&door, dir.path(), &peak);
    struct rusage ru;
    status = door.finish(&ru);
    // Exit status 10 is what counts here as leaving through the menu. Any other status stops the
    // benchmark before a figure is recorded.
    if (status != 10) {
      if (std::getenv("VNX_BENCH_DEBUG") != nullptr) {
        std::fprintf(stderr, "%s\n", support::strip_ansi(door.output()).c_str());
      }
      state.SkipWithError("the session did not end through the menu");
      return;
    }
    // Keeps the largest peak of the sessions, not a median, since the target is a ceiling: 3072
    // KiB is exactly 3.0 MiB and still meets it.
    peak_kib = std::max(peak_kib, peak);
  }
  double mib = static_cast<double>(peak_kib) / 1024.0;
  state.counters["peak_KiB"] = double(peak_kib);
  state.counters["errorlevel"] = status;
  add_figure("Start-up", "peak resident memory, whole session",
             format("%.2f MiB", mib), "<= 3 MiB", mib <= 3.0 ? Verdict::kMet : Verdict::kMissed);
}
BENCHMARK(BM_SessionMemory)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
