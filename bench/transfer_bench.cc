// Transfers: a 20 MiB binary file through dsz, on each of its engines
// (lrzsz behind its copy loop, and its own protocol code), against lrzsz
// alone over the same kind of socket pair, in one run: each protocol and
// both directions, on a raw line and on a telnet line, and a ZModem
// download on a line a BBS relays, with its bytes on the line.  And dsz's
// peak memory for a 1 GiB ZModem download on its own engine.
//
// On a telnet line the caller's side has a telnet relay in front of its
// lrzsz, as a caller's terminal does; that relay is a hop of its own,
// which a terminal doing its telnet work inside costs nothing.  So a
// transfer on a telnet line is set against lrzsz alone with the same hop
// in front of the caller's lrzsz (a plain copy: the same relay without
// the telnet coding): both then pay the caller's hop, and the ratio is
// what the door's side costs.  The ratio against lrzsz with no hop at all
// is shown beside it.
//
// A line a BBS relays is measured on two files: the benchmark's file,
// half of it bytes ZModem must escape everywhere, and a file of random
// bytes, as the archives callers trade are.
//
// The time of a transfer runs from the start until the file is whole at
// the receiving end: the receiving lrzsz has ended (a send to the caller),
// or the file lies under its final name (a receive by dsz).  dsz's settle
// afterwards (it waits until the caller's program has gone quiet) is
// counted apart.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/process.h"
#include "bench/report.h"
#include "tests/support/caller.h"
#include "transfer/own_protocols.h"
#include "tests/support/files.h"
#include "tests/support/lrzsz_relay.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::size_t kFileSize = 20u << 20;
// XModem and YModem wait for an answer after every block: their file is
// smaller, so that each figure can be the median of several runs.
constexpr std::size_t kStopAndWaitSize = 8u << 20;
std::size_t file_size(int protocol) { return protocol == 2 ? kFileSize : kStopAndWaitSize; }
const char* const kProtocolNames[] = {"XModem", "YModem", "ZModem"};
const char kProtocolLetters[] = "xyz";

// Half random bytes, half the bytes protocols and telnet must escape.
const std::string& payload() {
  static std::string data = [] {
    const unsigned char special[] = {0x00, 0x11, 0x13, 0x18, 0xFF, 0x10, 0x0D, 0x40, 0x1A,
                                     0x7F, 0x90, 0x91, 0x93, 0x98, 0x8D, 0xFE, 0xFA, 0xFB};
    std::mt19937 random(20);
    std::string d(kFileSize, '\0');
    for (std::size_t i = 0; i < d.size(); ++i) {
      unsigned r = static_cast<unsigned>(random());
      d[i] = static_cast<char>((r & 0x100) ? (r & 0xFF) : special[(r >> 9) % sizeof special]);
    }
    return d;
  }();
  return data;
}

// Random bytes, as an archive holds.
const std::string& random_payload() {
  static std::string data = [] {
    std::mt19937 random(21);
    std::string d(kFileSize, '\0');
    for (char& c : d) c = static_cast<char>(random() & 0xFF);
    return d;
  }();
  return data;
}

const std::string& file_data(int file) { return file == 1 ? random_payload() : payload(); }

struct Side {
  std::vector<std::string> argv;  // argv[0] a program on PATH or a path
  std::string dir;
  std::vector<std::string> env;
};

pid_t start_on(const Side& side, int fd) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(side.dir.c_str()) != 0) _exit(126);
    dup2(fd, 0);
    dup2(fd, 1);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    for (int i = 3; i < 256; ++i) close(i);
    for (const std::string& e : side.env) putenv(strdup(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : side.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    signal(SIGPIPE, SIG_DFL);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

struct PairResult {
  double whole_s = 0;  // until the file was whole at the receiving end
  double end_s = 0;    // until both programs had ended
  int door_status = -1;
  int caller_status = -1;
  unsigned long long toward_caller = 0;  // bytes on the line, through a relay
  long door_peak_kib = -1;  // the door's side's peak resident memory
};

// When the file is whole at the receiving end.
enum class WholeWhen { kCallerEnds, kDoorEnds, kFileAppears };

// What stands in front of the caller's program.
enum class Front { kNone, kTelnet, kCopy };

// Runs `door` and `caller` on the two ends of a socket pair; the caller's
// program is on its end directly, or behind the caller's telnet client
// (in BINARY mode) or a plain copying relay as `front` says.  For
// kFileAppears the file is whole when `done_path` exists.
PairResult run_pair(const Side& door, const Side& caller, Front front, WholeWhen when,
                    const std::string& done_path) {
  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  long long t0 = now_ns();
  pid_t d = start_on(door, sv[0]);
  close(sv[0]);
  pid_t c = -1;
  std::unique_ptr<support::LrzszRelay> relay;
  if (front == Front::kNone) {
    c = start_on(caller, sv[1]);
  } else {
    support::RelayOptions o;
    o.telnet = front == Front::kTelnet ? support::Telnet::kBinary : support::Telnet::kNone;
    relay = std::make_unique<support::LrzszRelay>(caller.argv, caller.dir, sv[1], o);
  }
  // The caller's terminal keeps the line (sv[1]) up after its program
  // ends; it goes when the door's side has ended.
  PairResult r;
  bool door_running = true, caller_running = true;
  auto since_start = [t0] { return static_cast<double>(now_ns() - t0) / 1e9; };
  long long looked_ns = now_ns();
  while (door_running || caller_running) {
    int status;
    // The peak only grows after the exec: the last look before the end is
    // the figure (a look before the exec would see this process's).
    if (door_running && now_ns() - looked_ns > 20000000) {
      const long kib = peak_rss_kib_of(d);
      if (kib > 0) r.door_peak_kib = kib;
      looked_ns = now_ns();
    }
    if (door_running && waitpid(d, &status, WNOHANG) == d) {
      r.door_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      if (when == WholeWhen::kDoorEnds) r.whole_s = since_start();
      door_running = false;
    }
    bool caller_ended = false;
    if (caller_running && relay) {
      caller_ended = relay->ended();
      if (caller_ended) {
        r.caller_status = relay->wait();
        r.toward_caller = relay->from_line().size();
      }
    } else if (caller_running && waitpid(c, &status, WNOHANG) == c) {
      caller_ended = true;
      r.caller_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (caller_ended) {
      if (when == WholeWhen::kCallerEnds) r.whole_s = since_start();
      caller_running = false;
    }
    if (when == WholeWhen::kFileAppears && r.whole_s == 0 && access(done_path.c_str(), F_OK) == 0) {
      r.whole_s = since_start();
    }
    usleep(200);
  }
  r.end_s = since_start();
  close(sv[1]);
  if (r.whole_s == 0) r.whole_s = r.end_s;
  return r;
}

// The lrzsz command lines dsz uses, for lrzsz on the door's side alone.
std::vector<std::string> lrzsz_send(int protocol, const std::string& file) {
  if (protocol == 0) return {"sx", "-q", file};
  if (protocol == 1) return {"sb", "-q", "-k", file};
  return {"sz", "-q", "-b", file};
}
std::vector<std::string> lrzsz_receive(int protocol, const std::string& name) {
  if (protocol == 0) return {"rx", "-q", "-c", name};
  if (protocol == 1) return {"rb", "-q", "-E"};
  return {"rz", "-q", "-E"};
}

struct Key {
  int protocol;
  bool send;      // the door sends (a download)
  int file = 0;   // 0 the benchmark's file, 1 random bytes
  bool copied = false;  // lrzsz alone with a plain copy in front of the caller's
  bool operator<(const Key& o) const {
    if (protocol != o.protocol) return protocol < o.protocol;
    if (send != o.send) return send < o.send;
    if (file != o.file) return file < o.file;
    return copied < o.copied;
  }
};

// lrzsz alone, each way it ran.
std::map<Key, PairResult>& baselines() {
  static std::map<Key, PairResult> b;
  return b;
}

const char kName[] = "PAYLOAD.BIN";

// One transfer.  `dsz_line`: "" for lrzsz alone ("copy" for lrzsz alone
// with a plain copying relay in the line), else VNX_LINE for dsz, or
// "hosted" for a raw line a BBS relays (through a plain copy that counts
// the bytes on the line).
PairResult transfer(int protocol, bool send, std::string dsz_line, bool own, int file,
                    bool* intact) {
  const std::string data = file_data(file).substr(0, file_size(protocol));
  Front front = dsz_line == "telnet"                         ? Front::kTelnet
                : dsz_line == "copy" || dsz_line == "hosted" ? Front::kCopy
                                                             : Front::kNone;
  if (dsz_line == "copy") dsz_line = "";
  const bool hosted = dsz_line == "hosted";
  if (hosted) dsz_line = "raw";
  support::TempDir src, dst;
  support::write_file(src.file(kName), data);
  Side door, caller;
  std::string letter(1, kProtocolLetters[protocol]);
  std::string done;  // a receive by dsz: the final name
  if (send) {
    door.dir = src.path();
    caller.dir = dst.path();
    door.argv = dsz_line.empty() ? lrzsz_send(protocol, kName)
                                 : std::vector<std::string>{support::program("dsz"), "port", "1",
                                                            "s" + letter, kName};
    caller.argv = lrzsz_receive(protocol, kName);
  } else {
    door.dir = dst.path();
    caller.dir = src.path();
    door.argv = dsz_line.empty() ? lrzsz_receive(protocol, kName)
                                 : std::vector<std::string>{support::program("dsz"), "port", "1",
                                                            "r" + letter, kName};
    caller.argv = lrzsz_send(protocol, kName);
    done = dst.file(kName);
  }
  if (!dsz_line.empty()) {
    door.env = {"VNX_LINE=" + dsz_line, std::string("VNX_DSZ_ENGINE=") + (own ? "own" : "lrzsz")};
  }
  // A line a BBS relays: ZModem sends escape every control character.
  if (hosted) door.env.push_back("VNX_LINE_HOSTED=1");
  WholeWhen when = send ? WholeWhen::kCallerEnds
                  : dsz_line.empty() ? WholeWhen::kDoorEnds : WholeWhen::kFileAppears;
  PairResult r = run_pair(door, caller, front, when, done);
  *intact = support::read_file(dst.file(kName)) == data;
  return r;
}

std::string label(int protocol, bool send) {
  return std::string(kProtocolNames[protocol]) + (send ? " download" : " upload");
}

double mib_per_s(int protocol, double seconds) {
  return static_cast<double>(file_size(protocol)) / 1048576.0 / seconds;
}

// The run of median time among the iterations; *intact when all were.
PairResult median_run(benchmark::State& state, int protocol, bool send, const std::string& line,
                      bool* intact, bool own = false, int file = 0) {
  std::vector<PairResult> runs;
  *intact = true;
  for (auto _ : state) {
    bool ok = false;
    runs.push_back(transfer(protocol, send, line, own, file, &ok));
    *intact = *intact && ok && runs.back().door_status == 0;
    state.SetIterationTime(runs.back().whole_s);
  }
  std::sort(runs.begin(), runs.end(),
            [](const PairResult& a, const PairResult& b) { return a.whole_s < b.whole_s; });
  return runs[runs.size() / 2];
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// ZModem takes a fraction of a second, so it runs five times; the
// stop-and-wait protocols a second or two on their smaller file, three
// times.
int64_t iterations_for(int protocol) { return protocol == 2 ? 5 : 3; }

// lrzsz alone: args protocol, send, file, and whether a plain copying
// relay stands in front of the caller's lrzsz (what such a hop costs).
void BM_Lrzsz(benchmark::State& state) {
  const Key key{static_cast<int>(state.range(0)), state.range(1) != 0,
                static_cast<int>(state.range(2)), state.range(3) != 0};
  bool intact = false;
  PairResult r = median_run(state, key.protocol, key.send, key.copied ? "copy" : "", &intact,
                            false, key.file);
  if (!intact) {
    state.SkipWithError("the file did not arrive intact");
    return;
  }
  baselines()[key] = r;
  state.counters["MiB/s"] = mib_per_s(key.protocol, r.whole_s);
  if (!key.copied) return;
  state.counters["line_bytes"] = static_cast<double>(r.toward_caller);
  auto alone = baselines().find(Key{key.protocol, key.send, key.file, false});
  if (alone == baselines().end()) return;
  double ratio = alone->second.whole_s / r.whole_s;
  state.counters["ratio"] = ratio;
  add_figure("Transfers", label(key.protocol, key.send) + ", lrzsz alone through a plain copy",
             format("%.1f MiB/s, ratio %.2f", mib_per_s(key.protocol, r.whole_s), ratio));
}

// The target of a figure of dsz against lrzsz alone: the own engine's for
// every protocol, the lrzsz engine's for ZModem on a raw line alone.
double target_ratio(bool own, int protocol, bool telnet, bool hosted) {
  if (own) return telnet || hosted ? 0.95 : 0.97;
  return protocol == 2 && !telnet && !hosted ? 0.97 : 0;
}

// dsz: args protocol, send, line (0 raw, 1 telnet, 2 hosted), engine (1
// own) and file.  Each of its runs is paired with a run of lrzsz alone
// just before it, with the same hop in front of the caller's lrzsz as
// dsz's line has (none on a raw line, a plain copy on a telnet or hosted
// one), so that both meet the machine in the same state; the ratio is the
// median of the pairs'.
void BM_Dsz(benchmark::State& state) {
  int protocol = static_cast<int>(state.range(0));
  bool send = state.range(1) != 0;
  bool telnet = state.range(2) == 1;
  bool hosted = state.range(2) == 2;
  bool own = state.range(3) != 0;
  const int file = static_cast<int>(state.range(4));
  if (!support::file_exists(support::program("dsz"))) {
    state.SkipWithError("dsz is not built");
    return;
  }
  const std::string engine = own ? "own engine" : "lrzsz engine";
  const std::string line = telnet ? "telnet" : hosted ? "hosted" : "raw";
  const std::string name = label(protocol, send) + ", " + engine + ", " + line +
                           (file == 1 ? ", random bytes" : "");
  if (own && !dsz::protocol_built(static_cast<dsz::Protocol>(protocol))) {
    state.SkipWithError("not in the own engine");
    add_figure("Transfers", name, "not in the own engine yet");
    return;
  }
  const bool hop = telnet || hosted;
  std::vector<PairResult> runs, bases;
  std::vector<double> ratios;
  bool intact = true;
  for (auto _ : state) {
    bool ok = false;
    bases.push_back(transfer(protocol, send, hop ? "copy" : "", false, file, &ok));
    intact = intact && ok && bases.back().door_status == 0;
    runs.push_back(transfer(protocol, send, line, own, file, &ok));
    intact = intact && ok && runs.back().door_status == 0;
    state.SetIterationTime(runs.back().whole_s);
    ratios.push_back(bases.back().whole_s / runs.back().whole_s);
  }
  std::vector<PairResult> sorted = runs;
  std::sort(sorted.begin(), sorted.end(),
            [](const PairResult& a, const PairResult& b) { return a.whole_s < b.whole_s; });
  const PairResult r = sorted[sorted.size() / 2];
  if (!intact) {
    state.SkipWithError("the file did not arrive intact");
    add_figure("Transfers", name,
               format("FAILED (dsz exit %d, lrzsz exit %d)", r.door_status, r.caller_status));
    return;
  }
  const double ratio = median(ratios);
  double base_s = 0;
  for (const PairResult& b : bases) base_s += b.whole_s;
  base_s /= static_cast<double>(bases.size());
  const double mibs = mib_per_s(protocol, r.whole_s);
  state.counters["MiB/s"] = mibs;
  state.counters["settle_s"] = r.end_s - r.whole_s;
  state.counters["ratio"] = ratio;
  const double target = target_ratio(own, protocol, telnet, hosted);
  bool met = ratio >= target;
  std::string against = format("vs %.1f alone%s, ratio %.2f (%.2f to %.2f)",
                               mib_per_s(protocol, base_s), hop ? " through the same hop" : "",
                               ratio, *std::min_element(ratios.begin(), ratios.end()),
                               *std::max_element(ratios.begin(), ratios.end()));
  // Beside it, the ratio against lrzsz with no hop at all, where that ran.
  auto alone = baselines().find(Key{protocol, send, file, false});
  if (hop && alone != baselines().end()) {
    against += format("; %.2f against no hop", alone->second.whole_s / r.whole_s);
  }
  std::string bytes;
  std::string target_text = target > 0 ? format(">= %.2f", target) : "";
  if (hosted) {
    const double size = static_cast<double>(file_size(protocol));
    const double on_line = static_cast<double>(r.toward_caller);
    state.counters["line_bytes"] = on_line;
    bytes = format(", %.1f MB on the line for %.1f MB (+%.1f %%)", on_line / 1e6, size / 1e6,
                   100.0 * on_line / size - 100.0);
    // What ZModem sends unescaped: lrzsz's stream through the plain copy.
    const double plain = static_cast<double>(bases.back().toward_caller);
    if (plain > 0) {
      bytes += format(", lrzsz's unescaped stream %.1f MB (%+.1f %% over it)", plain / 1e6,
                      100.0 * on_line / plain - 100.0);
    }
    // Random bytes are what the 3 % is for; the benchmark's file is half
    // bytes every ZModem sender must escape.
    if (own && file == 1) {
      met = met && on_line <= 1.03 * size;
      target_text += ", <= +3 % bytes";
    }
  }
  add_figure("Transfers", name,
             format("%.1f MiB/s ", mibs) + against +
                 format(" (+%.2f s settle)", r.end_s - r.whole_s) + bytes,
             target_text, target <= 0 ? Verdict::kNone : met ? Verdict::kMet : Verdict::kMissed);
}

// dsz's peak memory on its own engine for a ZModem download of a 1 GiB
// file (sparse: it costs no disk to send), to rz.
void BM_DszPeakMemory(benchmark::State& state) {
  constexpr off_t kBig = 1LL << 30;
  if (!dsz::protocol_built(dsz::Protocol::kZModem)) {
    state.SkipWithError("not in the own engine");
    return;
  }
  PairResult r;
  for (auto _ : state) {
    support::TempDir src, dst;
    const int fd = open(src.file(kName).c_str(), O_WRONLY | O_CREAT, 0644);
    const bool made = fd >= 0 && ftruncate(fd, kBig) == 0;
    if (fd >= 0) close(fd);
    if (!made) {
      state.SkipWithError("cannot make the file");
      return;
    }
    Side door, caller;
    door.dir = src.path();
    door.argv = {support::program("dsz"), "port", "1", "sz", kName};
    door.env = {"VNX_LINE=raw", "VNX_DSZ_ENGINE=own"};
    caller.dir = dst.path();
    caller.argv = lrzsz_receive(2, kName);
    r = run_pair(door, caller, Front::kNone, WholeWhen::kCallerEnds, "");
    struct stat st;
    if (r.door_status != 0 || stat(dst.file(kName).c_str(), &st) != 0 || st.st_size != kBig) {
      state.SkipWithError("the file did not arrive whole");
      return;
    }
    state.SetIterationTime(r.whole_s);
  }
  const double mib = static_cast<double>(r.door_peak_kib) / 1024.0;
  state.counters["peak_MiB"] = mib;
  add_figure("Transfers", "dsz's peak resident memory, 1 GiB ZModem download, own engine",
             format("%.2f MiB (%.0f MiB/s)", mib, 1024.0 / r.whole_s), "<= 2 MiB",
             r.door_peak_kib > 0 && mib <= 2.0 ? Verdict::kMet : Verdict::kMissed);
}

int register_transfers() {
  const auto lrzsz = [](int protocol, int send, int file, int copied) {
    benchmark::RegisterBenchmark("BM_Lrzsz", BM_Lrzsz)
        ->Args({protocol, send, file, copied})->Iterations(iterations_for(protocol))
        ->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  for (int protocol : {2, 1, 0}) {
    for (int send : {1, 0}) {
      lrzsz(protocol, send, 0, 0);
      lrzsz(protocol, send, 0, 1);
    }
  }
  lrzsz(2, 1, 1, 0);
  lrzsz(2, 1, 1, 1);
  lrzsz(2, 0, 1, 0);
  const auto dsz = [](int protocol, int send, int line, int own, int file) {
    benchmark::RegisterBenchmark("BM_Dsz", BM_Dsz)
        ->Args({protocol, send, line, own, file})
        ->Iterations(own || protocol == 2 ? iterations_for(protocol) : 1)
        ->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  for (int own : {0, 1}) {
    for (int protocol : {2, 1, 0}) {
      for (int send : {1, 0}) {
        for (int telnet : {0, 1}) dsz(protocol, send, telnet, own, 0);
      }
    }
    dsz(2, 1, 2, own, 0);
    if (own) {
      dsz(2, 1, 2, own, 1);
      dsz(2, 0, 0, own, 1);
    }
  }
  benchmark::RegisterBenchmark("BM_DszPeakMemory", BM_DszPeakMemory)
      ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  return 0;
}
const int registered = register_transfers();

}  // namespace
