// Many nodes: 64 door processes at once over one working directory, each
// node calling again and again.  Fifteen nodes are list owners who answer
// the requests made to them (an upload, which writes a return slip and
// removes the request); the other 49 request files from the owners and
// fetch their return slips at the next log-in (which removes the slip).
// Every caller is the sysop of its own node (DOOR.SYS names them so), so
// uploads and downloads are local and no transfer runs: the figures are
// those of the tables.
//
// Measured: table updates a second over all nodes; the latency of one
// update as the caller sees it (from the key that makes it to the text
// that reports it); and records lost: every request recorded must end as
// a request still in REQUESTS.DAT or an answered one, every answered one
// as a slip still in SLIPS.DAT or a fetched one.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/process.h"
#include "bench/report.h"
#include "bench/session_script.h"
#include "common/records.h"
#include "tests/support/ansi.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kNodes = 64;
constexpr int kOwners = 15;

std::string owner_name(int i) { return "Owner " + std::to_string(i + 1); }
std::string asker_name(int node) { return "Asker " + std::to_string(node); }

// A 52-line DOOR.SYS for a local (standard input and output) caller who
// is also the sysop of the node.
std::string door_sys(const std::string& caller, int node) {
  std::vector<std::string> l(52, "");
  l[0] = "COM0:";
  l[1] = "38400";
  l[2] = "8";
  l[3] = std::to_string(node);
  l[9] = caller;
  l[17] = "3600";
  l[18] = "60";
  l[19] = "NG";
  l[20] = "24";
  l[34] = caller;
  l[35] = caller;
  std::string s;
  for (const std::string& line : l) s += line + "\r\n";
  return s;
}

struct Shared {
  std::string dir;
  long long deadline_ns = 0;
  std::mutex mu;
  std::set<std::string> recorded;   // requests the door said it sent
  std::set<std::string> answered;   // requests an owner's upload turned into slips
  std::set<std::string> fetched;    // slips a requester's download removed
  std::vector<double> latency_ms;   // of each table update
  long refused_full = 0;            // requests refused: all 50 slots in use
  long slips_full = 0;              // uploads refused: all 50 slips in use
  long sessions = 0;
  long failures = 0;                // sessions that lost their way
  std::atomic<int> counter{0};
};

void note(Shared* s, std::set<std::string>* set, const std::string& name, double ms) {
  std::lock_guard<std::mutex> lock(s->mu);
  set->insert(name);
  s->latency_ms.push_back(ms);
}

double ms_since(long long t0) { return static_cast<double>(now_ns() - t0) / 1e6; }

Launch node_launch(const Shared& s, int node) {
  Launch launch;
  launch.program = support::program("vnx");
  launch.args = {s.dir + "/node" + std::to_string(node)};
  launch.dir = s.dir;
  launch.line_on_fd3 = false;
  return launch;
}

// The log-in: start-up screen, the caller's requests (skipped), the
// caller's slips (each fetched), up to the main menu.
bool log_in(Run* door, Shared* s) {
  if (!door->expect("Press Any Key To Continue")) return false;
  door->send(" ");
  std::string file;
  for (;;) {
    switch (door->expect_any({"kip Slips", "Owner's Filename   : ", "(D)ownload (C)ontinue :",
                              "Press any key to continue...", "VNX (Time"})) {
      case 0:
        door->send("s");
        break;
      case 1: {
        std::string rest;
        door->read_field("", &rest);
        file = rest;
        break;
      }
      case 2: {
        door->send("d");
        if (!door->expect("Enter Protocol:")) return false;
        long long t0 = now_ns();
        door->send("z");
        if (!door->expect(" [ Finished ]")) return false;
        note(s, &s->fetched, file, ms_since(t0));
        break;
      }
      case 3:
        door->send(" ");
        break;
      case 4:
        return true;
      default:
        return false;
    }
  }
}

// A requester's call: one request to a random owner.
bool request_one(Run* door, Shared* s, int node, int serial) {
  door->send("r");
  if (!door->expect("option (L)ist (Q)uit :")) return false;
  door->send("l");
  for (;;) {
    int got = door->expect_any({"Pauseing, Press any key...", "to request from? "});
    if (got == 0) door->send(" ");
    if (got == 1) break;
    if (got < 0) return false;
  }
  int owner = (node * 7 + serial) % kOwners;
  door->send(std::to_string(owner + 1) + "\r");
  if (!door->expect("(Y/n):")) return false;
  door->send("n");
  char name[16];
  std::snprintf(name, sizeof name, "R%02d%05d.ZIP", node, serial % 100000);
  int got = door->expect_any({"Enter File To Request:", "have been filled"});
  if (got == 1) {
    std::lock_guard<std::mutex> lock(s->mu);
    ++s->refused_full;
  } else if (got == 0) {
    door->send(std::string(name) + "\r");
    if (!door->expect("No File Match's Found For [") ||
        !door->expect("Press any key to continue..."))
      return false;
    long long t0 = now_ns();
    door->send(" ");
    got = door->expect_any({"Sending Request Slip To Owner...", "have been filled",
                            "Error: Could not update"});
    if (got == 0) {
      note(s, &s->recorded, name, ms_since(t0));
      // The owner uploads it locally: it must be in the directory.
      support::write_file(s->dir + "/" + name, "requested");
      if (!door->expect("Request Another? (Y/n):")) return false;
      door->send("n");
    } else if (got == 1) {
      std::lock_guard<std::mutex> lock(s->mu);
      ++s->refused_full;
    } else {
      return false;
    }
  } else {
    return false;
  }
  for (;;) {
    int end = door->expect_any({"Press any key to continue...", "VNX (Time"});
    if (end == 0) door->send(" ");
    if (end == 1) return true;
    if (end < 0) return false;
  }
}

// An owner's call: answers requests from the file menu until none is left.
bool answer_all(Run* door, Shared* s) {
  for (int round = 0; round < 60 && now_ns() < s->deadline_ns; ++round) {
    door->send("f");
    if (!door->expect("Files (Time")) return false;
    door->send("u");
    std::string file;
    int got = door->expect_any({"Requesting Filename: ", "There have been no requests for you...",
                                "End of request's database..."});
    if (got == 1) return door->expect("VNX (Time");
    if (got == 2) {
      door->send(" ");
      if (!door->expect("Files (Time")) return false;
      door->send("q");
      return door->expect("VNX (Time");
    }
    if (got != 0 || !door->read_field("", &file)) return false;
    if (!door->expect("(U)pload (C)ontinue :")) return false;
    long long t0 = now_ns();
    door->send("u");
    got = door->expect_any({"Creating completed request slip of [", "All 50 return slips",
                            "no slip written"});
    if (got == 0) {
      note(s, &s->answered, file, ms_since(t0));
    } else if (got == 1) {
      std::lock_guard<std::mutex> lock(s->mu);
      ++s->slips_full;
    } else if (got < 0) {
      return false;
    }
    for (;;) {
      int end = door->expect_any({"Press any key to continue...", "VNX (Time"});
      if (end == 0) door->send(" ");
      if (end == 1) break;
      if (end < 0) return false;
    }
  }
  return true;
}

void node_loop(Shared* s, int node) {
  bool owner = node <= kOwners;
  for (int serial = 0; now_ns() < s->deadline_ns; ++serial) {
    Run door(node_launch(*s, node));
    bool ok = log_in(&door, s);
    if (ok) ok = owner ? answer_all(&door, s) : request_one(&door, s, node, serial);
    if (ok) door.send("g");
    struct rusage ru;
    int status = door.finish(&ru, 10000);
    std::lock_guard<std::mutex> lock(s->mu);
    ++s->sessions;
    if (!ok || status != 10) {
      if (++s->failures <= 1 && std::getenv("VNX_BENCH_DEBUG") != nullptr) {
        std::string text = support::strip_ansi(door.output());
        std::fprintf(stderr, "node %d lost its way (exit %d):\n%s\n", node, status,
                     text.substr(text.size() > 1500 ? text.size() - 1500 : 0).c_str());
      }
    }
  }
}

// The names in the used records of a slip table.
std::set<std::string> names_in_table(const std::string& bytes) {
  std::set<std::string> names;
  for (std::size_t at = 0; at + sizeof(SlipRecord) <= bytes.size(); at += sizeof(SlipRecord)) {
    SlipRecord r;
    std::memcpy(&r, bytes.data() + at, sizeof r);
    if (r.Requester[0] == '\0') continue;
    char name[14];
    field_text(r.RequestedFile, sizeof r.RequestedFile, name);
    names.insert(name);
  }
  return names;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_ManyNodes(benchmark::State& state) {
  double seconds = static_cast<double>(state.range(0));
  Shared s;
  support::TempDir dir;
  s.dir = dir.path();
  support::write_file(s.dir + "/VNXCFG.DAT", support::default_config());
  std::vector<std::string> owners;
  for (int i = 0; i < kOwners; ++i) owners.push_back(owner_name(i));
  support::write_file(s.dir + "/VNX.DAT", support::owner_directory(owners));
  for (int node = 1; node <= kNodes; ++node) {
    std::string nd = s.dir + "/node" + std::to_string(node);
    mkdir(nd.c_str(), 0755);
    std::string who = node <= kOwners ? owner_name(node - 1) : asker_name(node);
    support::write_file(nd + "/DOOR.SYS", door_sys(who, node));
  }
  long long t0 = 0, t1 = 0;
  for (auto _ : state) {
    t0 = now_ns();
    s.deadline_ns = t0 + static_cast<long long>(seconds * 1e9);
    std::vector<std::thread> threads;
    for (int node = 1; node <= kNodes; ++node) threads.emplace_back(node_loop, &s, node);
    for (std::thread& t : threads) t.join();
    t1 = now_ns();
    state.SetIterationTime(static_cast<double>(t1 - t0) / 1e9);
  }
  std::set<std::string> requests_left =
      names_in_table(support::read_file(s.dir + "/REQUESTS.DAT"));
  std::set<std::string> slips_left = names_in_table(support::read_file(s.dir + "/SLIPS.DAT"));
  long lost = 0;
  for (const std::string& r : s.recorded) {
    if (!s.answered.count(r) && !requests_left.count(r)) ++lost;
  }
  for (const std::string& a : s.answered) {
    if (!s.fetched.count(a) && !slips_left.count(a)) ++lost;
  }
  // An answered request must be gone from REQUESTS.DAT; a fetched slip
  // from SLIPS.DAT.
  long stale = 0;
  for (const std::string& a : s.answered) stale += requests_left.count(a);
  for (const std::string& f : s.fetched) stale += slips_left.count(f);

  double wall = static_cast<double>(t1 - t0) / 1e9;
  // Each answer is two updates: the slip written and the request removed.
  long updates = static_cast<long>(s.recorded.size() + 2 * s.answered.size() + s.fetched.size());
  double p50 = percentile(s.latency_ms, 0.5), p99 = percentile(s.latency_ms, 0.99);
  state.counters["updates/s"] = static_cast<double>(updates) / wall;
  state.counters["p50_ms"] = p50;
  state.counters["p99_ms"] = p99;
  state.counters["lost"] = double(lost);
  state.counters["stale"] = double(stale);
  state.counters["sessions"] = double(s.sessions);
  state.counters["failed_sessions"] = double(s.failures);
  state.counters["requests"] = double(s.recorded.size());
  state.counters["answered"] = double(s.answered.size());
  state.counters["fetched"] = double(s.fetched.size());
  state.counters["refused_full"] = double(s.refused_full);
  state.counters["slips_full"] = double(s.slips_full);
  add_figure("Many nodes", format("%d nodes, %.0f s", kNodes, seconds),
             format("%.0f table updates/s (%zu requests, %zu slips, %zu fetched; %ld sessions, "
                    "%ld lost their way)",
                    static_cast<double>(updates) / wall, s.recorded.size(), s.answered.size(),
                    s.fetched.size(), s.sessions, s.failures));
  add_figure("Many nodes", "latency of a table update, p50 / p99",
             format("%.1f / %.1f ms", p50, p99));
  add_figure("Many nodes", "records lost", format("%ld (stale %ld)", lost, stale), "0",
             lost == 0 && stale == 0 ? Verdict::kMet : Verdict::kMissed);
}
BENCHMARK(BM_ManyNodes)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
