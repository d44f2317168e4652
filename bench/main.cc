// vnx_bench: every benchmark of the door, then the table of figures
// against their targets.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>

#include "bench/report.h"

int main(int argc, char** argv) {
  setenv("VNX_DELAY_SCALE", "0", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_figures(stdout);
  return 0;
}
