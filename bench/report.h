// The figures a benchmark run measured, each beside its target, printed
// as one table when the run ends.

#ifndef VORNIX_BENCH_REPORT_H_
#define VORNIX_BENCH_REPORT_H_

#include <cstdio>
#include <string>

enum class Verdict { kNone, kMet, kMissed };

// Records a figure; a later figure of the same group and name replaces it.
// `target` is "" when the figure has none.
void add_figure(const std::string& group, const std::string& name,
                const std::string& value, const std::string& target = "",
                Verdict verdict = Verdict::kNone);

// printf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Prints the table of every figure recorded, in the order first recorded.
void print_figures(std::FILE* out);

#endif  // VORNIX_BENCH_REPORT_H_
