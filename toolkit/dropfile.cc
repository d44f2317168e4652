#include "toolkit/dropfile.h"
#include "base/paths.h"
#include "base/text.h"
#include "toolkit/directory.h"
#include "toolkit/read_file.h"

#include <cstring>
#include <vector>

namespace odk {

namespace {

constexpr size_t kMaxDropFileBytes = 64 * 1024;
constexpr long kMaxSecondsLeft = 32767L * 60;
constexpr size_t kNameFieldBytes = 40;
constexpr size_t kCallerNameBytes = 35;
constexpr int kDefaultScreenLength = 24;
constexpr int kMinScreenLength = 5;
constexpr int kMaxScreenLength = 255;
constexpr int kMaxNode = 32767;
constexpr long kMaxLong32 = 2147483647L;  // keeps long fields portable
// Numbers saturate here while being read: far above every field, far below
// overflow even after a multiplication by 60.
constexpr long long kNumberCap = 1000000000000LL;

const char kKnownNames[] = "DOOR32.SYS, DOOR.SYS, DORINFOx.DEF or CHAIN.TXT";

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }


std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Cuts `s` to `max` bytes and drops the blanks the cut leaves at the end.
std::string cut(const std::string& s, size_t max) {
  if (s.size() <= max) return s;
  return trim(s.substr(0, max));
}

long long clamp(long long v, long long lo, long long hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// The lines of a drop file, numbered from 1, blanks trimmed.  Lines past the
// end read as "".
class DropLines {
 public:
  explicit DropLines(const std::string& text) {
    size_t end = text.find('\x1A');  // DOS end-of-file mark
    if (end == std::string::npos) end = text.size();
    size_t start = 0;
    while (start < end) {
      size_t nl = text.find('\n', start);
      if (nl == std::string::npos || nl > end) nl = end;
      std::string line = text.substr(start, nl - start);
      size_t nul = line.find('\0');
      if (nul != std::string::npos) line.resize(nul);
      lines_.push_back(trim(line));
      start = nl + 1;
    }
  }

  const std::string& operator[](int n) const {
    if (n < 1 || static_cast<size_t>(n) > lines_.size()) return empty_;
    return lines_[n - 1];
  }

  bool all_empty() const {
    for (const std::string& l : lines_)
      if (!l.empty()) return false;
    return true;
  }

 private:
  std::vector<std::string> lines_;
  std::string empty_;
};

// Reads an optional sign and decimal digits at the start of `s`, saturating
// at kNumberCap.  *end gets the index after the digits.  False when `s` does
// not start with a number.
bool leading_number(const std::string& s, long long* value, size_t* end) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i >= s.size() || !is_digit(s[i])) return false;
  long long v = 0;
  for (; i < s.size() && is_digit(s[i]); ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > kNumberCap) v = kNumberCap;
  }
  *value = negative ? -v : v;
  if (end) *end = i;
  return true;
}

// A number at the start of an optional line; `fallback` when there is none.
long long number_or(const std::string& s, long long fallback) {
  long long v;
  return leading_number(s, &v, nullptr) ? v : fallback;
}

// A line that holds nothing but a number, perhaps with a decimal fraction
// ("3600.00"), which is dropped.
bool whole_number(const std::string& s, long long* value) {
  size_t end;
  if (!leading_number(s, value, &end)) return false;
  if (end < s.size() && s[end] == '.') {
    ++end;
    while (end < s.size() && is_digit(s[end])) ++end;
  }
  return end == s.size();
}

// "COMn:", "COMn" or "n": COM1 is port 0.  COM0, 0 and anything unreadable
// mean no serial port: -1.
int read_port(const std::string& s) {
  std::string t = s;
  if (t.size() >= 3 && ascii_upper(t.substr(0, 3)) == "COM") t = t.substr(3);
  if (!t.empty() && t.back() == ':') t.pop_back();
  long long n;
  size_t end;
  if (!leading_number(t, &n, &end) || end != t.size()) return -1;
  if (n < 1 || n > 256) return -1;
  return static_cast<int>(n - 1);
}

long read_baud(const std::string& s, long fallback) {
  long long v;
  if (!leading_number(s, &v, nullptr)) return fallback;
  return static_cast<long>(clamp(v, 0, kMaxLong32));
}

int read_screen_length(const std::string& s) {
  long long v = number_or(s, 0);
  if (v <= 0) return kDefaultScreenLength;
  return static_cast<int>(clamp(v, kMinScreenLength, kMaxScreenLength));
}

int read_node(const std::string& s) {
  return static_cast<int>(clamp(number_or(s, 0), 0, kMaxNode));
}

long clamp_seconds(long long seconds) {
  return static_cast<long>(clamp(seconds, 0, kMaxSecondsLeft));
}

// Two lines that make one name (DORINFO's first and last names).  A second
// half that is empty or repeats the first is not added: some BBSes write the
// first word on both lines.
std::string join_name(const std::string& first, const std::string& last) {
  if (last.empty() || last == first) return first;
  if (first.empty()) return last;
  return first + " " + last;
}

// Reads a required time line.  False with *problem set when it is absent or
// not a number.
bool required_time(const DropLines& lines, int n, const char* what,
                   long long* value, std::string* problem) {
  const std::string& s = lines[n];
  if (s.empty()) {
    *problem = "line " + std::to_string(n) + " (" + what + ") is missing";
    return false;
  }
  if (!whole_number(s, value)) {
    *problem = "line " + std::to_string(n) + " (" + what + ") is not a number";
    return false;
  }
  return true;
}

bool require_name(const DropInfo& d, int line_a, int line_b,
                  std::string* problem) {
  if (!d.real_name.empty() || !d.alias.empty()) return true;
  *problem = "lines " + std::to_string(line_a) + " and " +
             std::to_string(line_b) + " (caller's name) are empty";
  return false;
}

bool parse_door32(const DropLines& l, Door32Time time, DropInfo* d, std::string* problem) {
  long long type = number_or(l[1], -1);
  d->comm_type = (type >= 0 && type <= 2) ? static_cast<int>(type) : -1;
  long long handle = number_or(l[2], -1);
  // No system gives a handle beyond 31 bits: such a value is none, as -1
  // is (4294967295 is -1 written by a host as an unsigned 32-bit number).
  d->comm_handle = handle < 0 || handle > kMaxLong32 ? -1 : static_cast<long>(handle);
  d->port = d->comm_type == 1 ? 0 : -1;
  d->baud = read_baud(l[3], 0);
  d->system_name = cut(l[4], kNameFieldBytes);
  d->real_name = l[6];
  d->alias = l[7];
  if (!require_name(*d, 6, 7, problem)) return false;
  if (time == Door32Time::kSeconds) {
    long long seconds;
    if (!required_time(l, 9, "seconds left", &seconds, problem)) return false;
    d->seconds_left = clamp_seconds(seconds);
  } else {
    long long minutes;
    if (!required_time(l, 9, "minutes left", &minutes, problem)) return false;
    d->seconds_left = clamp_seconds(minutes * 60);
  }
  switch (number_or(l[10], 0)) {
    case 1: case 4: d->ansi = true; break;
    case 2: d->avatar = true; break;
    case 3: d->rip = true; break;
    default: break;
  }
  d->node = read_node(l[11]);
  return true;
}

bool parse_door_sys(const DropLines& l, DropInfo* d, std::string* problem) {
  d->port = read_port(l[1]);
  // The port is opened at the locked (DTE) rate of line 5; line 2 is the
  // caller's modem speed, used when line 5 is absent.
  d->baud = read_baud(l[5], read_baud(l[2], 0));
  d->node = read_node(l[4]);
  d->real_name = l[10];
  d->alias = l[36];
  if (!require_name(*d, 10, 36, problem)) return false;
  long long seconds, minutes;
  bool have_seconds = whole_number(l[18], &seconds);
  bool have_minutes = whole_number(l[19], &minutes);
  if (!have_seconds && !have_minutes) {
    *problem = l[18].empty() && l[19].empty()
                   ? "lines 18 and 19 (time left) are missing"
                   : "lines 18 and 19 (time left) are not numbers";
    return false;
  }
  // Invariant: a line 18 at the 16-bit limit may be a cap; line 19 then
  // knows better when it says more.
  if (!have_seconds ||
      (have_minutes && seconds >= 32767 && minutes * 60 > seconds))
    seconds = minutes * 60;
  d->seconds_left = clamp_seconds(seconds);
  d->ansi = ascii_upper(l[20]) == "GR";
  d->screen_length = read_screen_length(l[21]);
  d->sysop_name = cut(l[35], kNameFieldBytes);
  return true;
}

bool parse_dorinfo(const DropLines& l, int node, DropInfo* d,
                   std::string* problem) {
  d->system_name = cut(l[1], kNameFieldBytes);
  d->sysop_name = cut(join_name(l[2], l[3]), kNameFieldBytes);
  d->port = read_port(l[4]);
  d->baud = read_baud(l[5], 0);
  d->real_name = join_name(l[7], l[8]);
  if (!require_name(*d, 7, 8, problem)) return false;
  long long graphics = number_or(l[10], 0);
  d->ansi = graphics == 1 || graphics == 2;
  long long minutes;
  if (!required_time(l, 12, "minutes left", &minutes, problem)) return false;
  d->seconds_left = clamp_seconds(minutes * 60);
  d->node = static_cast<int>(clamp(node, 0, kMaxNode));
  return true;
}

bool parse_chain(const DropLines& l, DropInfo* d, std::string* problem) {
  d->alias = l[2];
  d->real_name = l[3];
  if (!require_name(*d, 2, 3, problem)) return false;
  d->screen_length = read_screen_length(l[10]);
  d->ansi = number_or(l[14], 0) == 1;
  long long seconds;
  if (!required_time(l, 16, "seconds left", &seconds, problem)) return false;
  d->seconds_left = clamp_seconds(seconds);
  d->baud = read_baud(l[20], read_baud(l[31], 0));
  d->port = read_port(l[21]);
  d->system_name = cut(l[22], kNameFieldBytes);
  d->sysop_name = cut(l[23], kNameFieldBytes);
  return true;
}

const char* kind_name(DropKind kind) {
  switch (kind) {
    case DropKind::kDoor32: return "DOOR32.SYS";
    case DropKind::kDoorSys: return "DOOR.SYS";
    case DropKind::kDorinfo: return "DORINFOx.DEF";
    case DropKind::kChain: return "CHAIN.TXT";
  }
  return "drop file";
}

// Parses `text`; on failure *problem says what is wrong, without naming the
// file.
bool parse(DropKind kind, const std::string& text, int dorinfo_node, Door32Time time,
           DropInfo* info, std::string* problem) {
  DropLines lines(text);
  if (lines.all_empty()) {
    *problem = "the file is empty";
    return false;
  }
  DropInfo d;
  d.kind = kind;
  bool ok = false;
  switch (kind) {
    case DropKind::kDoor32: ok = parse_door32(lines, time, &d, problem); break;
    case DropKind::kDoorSys: ok = parse_door_sys(lines, &d, problem); break;
    case DropKind::kDorinfo: ok = parse_dorinfo(lines, dorinfo_node, &d, problem); break;
    case DropKind::kChain: ok = parse_chain(lines, &d, problem); break;
  }
  if (ok) *info = d;
  return ok;
}

int hex_digit(char c) {
  if (is_digit(c)) return c - '0';
  c = ascii_upper(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The node that the x of DORINFOx.DEF names, -1 when it names none.
// `prefix_lower` tells that "dorinfo" was written in lower case.
int dorinfo_node_of(const std::string& x, bool prefix_lower) {
  if (x.size() == 1) {
    char c = x[0];
    if (c >= '1' && c <= '9') return c - '0';
    if (c == '0') return 10;
    if (c >= 'A' && c <= 'Z') return 10 + (c - 'A');
    if (c >= 'a' && c <= 'z') {
      if (prefix_lower && c <= 'f') return 10 + (c - 'a');
      return 11 + (c - 'a');
    }
    return -1;
  }
  if (x.empty() || x.size() > 4) return -1;
  int node = 0;
  for (char c : x) {
    int h = hex_digit(c);
    if (h < 0) return -1;
    node = node * 16 + h;
  }
  if (node == 0) return -1;
  return node > kMaxNode ? kMaxNode : node;
}

std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Why a drop file cut at kMaxDropFileBytes cannot be read: the line the
// cut fell in runs past it (no drop file line is anywhere near so long),
// which is what made the lines after it go missing.
std::string cut_reason(const std::string& text) {
  long line = 1;
  for (char c : text) line += c == '\n';
  return "line " + std::to_string(line) + " runs past the first " +
         std::to_string(kMaxDropFileBytes / 1024) +
         " KiB, the most read of a drop file; no drop file line is that long";
}

// A drop file found in a directory, with the rank that orders the search.
struct Candidate {
  std::string name;
  DropKind kind;
  int node;
  int rank;            // DOOR32, DOOR.SYS, DORINFO1, other DORINFO, CHAIN
  std::string folded;  // the name in upper case
};

bool better(const Candidate& a, const Candidate& b) {
  if (a.rank != b.rank) return a.rank < b.rank;
  if (a.folded != b.folded) return a.folded < b.folded;
  return a.name < b.name;
}

int rank_of(DropKind kind, const std::string& folded) {
  switch (kind) {
    case DropKind::kDoor32: return 0;
    case DropKind::kDoorSys: return 1;
    case DropKind::kDorinfo: return folded == "DORINFO1.DEF" ? 2 : 3;
    case DropKind::kChain: return 4;
  }
  return 5;
}

// Searches `dir` for the drop file to read; with `only` non-empty, only for
// that name (any letter case).  False with *error set when the directory
// cannot be read or holds none.
bool find_in_directory(const std::string& dir, const std::string& shown,
                       const std::string& only, Candidate* found,
                       std::string* error) {
  std::vector<std::string> names;
  std::string reason;
  if (!list_directory(dir, &names, &reason)) {
    *error = "drop file directory " + shown + ": " + reason;
    return false;
  }
  bool have = false;
  for (const std::string& name : names) {
    Candidate c;
    c.name = name;
    c.folded = ascii_upper(c.name);
    if (!only.empty() && c.folded != only) continue;
    if (!drop_file_kind(c.name, &c.kind, &c.node)) continue;
    c.rank = rank_of(c.kind, c.folded);
    if (have && !better(c, *found)) continue;
    if (!is_regular_file(join_path(dir, c.name), Links::kFollow)) continue;
    *found = c;
    have = true;
  }
  if (!have) {
    *error = std::string("no drop file (") + kKnownNames + ") in " + shown;
  }
  return have;
}

}  // namespace

bool parse_drop_file(DropKind kind, const std::string& text, int dorinfo_node,
                     DropInfo* info, std::string* error, Door32Time door32_time) {
  std::string problem;
  if (parse(kind, text, dorinfo_node, door32_time, info, &problem)) return true;
  if (error) *error = std::string(kind_name(kind)) + ": " + problem;
  return false;
}

bool drop_file_kind(const std::string& file_name, DropKind* kind,
                    int* dorinfo_node) {
  std::string folded = ascii_upper(file_name);
  *dorinfo_node = 0;
  if (folded == "DOOR32.SYS") {
    *kind = DropKind::kDoor32;
    return true;
  }
  if (folded == "DOOR.SYS") {
    *kind = DropKind::kDoorSys;
    return true;
  }
  if (folded == "CHAIN.TXT") {
    *kind = DropKind::kChain;
    return true;
  }
  const std::string prefix = "DORINFO", suffix = ".DEF";
  if (folded.size() <= prefix.size() + suffix.size() ||
      folded.compare(0, prefix.size(), prefix) != 0 ||
      folded.compare(folded.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  std::string x = file_name.substr(
      prefix.size(), file_name.size() - prefix.size() - suffix.size());
  bool prefix_lower = file_name.compare(0, prefix.size(), "dorinfo") == 0;
  int node = dorinfo_node_of(x, prefix_lower);
  if (node < 0) return false;
  *kind = DropKind::kDorinfo;
  *dorinfo_node = node;
  return true;
}

bool read_drop_file(const std::string& where, DropInfo* info, std::string* error,
                    Door32Time door32_time) {
  std::string scratch;
  if (!error) error = &scratch;
  std::string path;
  Candidate found;
  NameLook look;
  if (!where.empty()) look = look_at_name(where);
  bool exists = look.exists;
  if (where.empty() || (exists && look.directory)) {
    std::string shown = where.empty() ? "the current directory" : where;
    if (!find_in_directory(where.empty() ? "." : where, shown, "", &found, error))
      return false;
    path = join_path(where, found.name);
  } else {
    size_t slash = where.find_last_of(kPathSeparators);
    std::string dir = slash == std::string::npos ? "" : where.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? where : where.substr(slash + 1);
    if (!drop_file_kind(base, &found.kind, &found.node)) {
      *error = "drop file " + where + ": " +
               (exists ? std::string("not a drop file name we know (") +
                             kKnownNames + ")"
                       : look.reason);
      return false;
    }
    // The name as the directory holds it, where the system matched it
    // without regard to case.
    path = exists ? dir + name_as_held(where) : where;
    if (!exists && look.missing) {
      // The BBS may have written the name in another letter case.
      std::string ignored;
      Candidate other;
      if (!find_in_directory(dir.empty() ? "." : dir, dir, ascii_upper(base), &other,
                             &ignored)) {
        *error = "drop file " + where + ": " + look.reason;
        return false;
      }
      found = other;
      path = join_path(dir, other.name);
    }
  }
  std::string text, reason;
  bool cut = false;
  DropInfo d;
  if (!read_drop_text(path, kMaxDropFileBytes, &text, &cut, &reason)) {
    *error = "drop file " + path + ": " + reason;
    return false;
  }
  if (!parse(found.kind, text, found.node, door32_time, &d, &reason)) {
    // A file cut short fails for the line that ran past the cut, whatever
    // the parser missed after it.
    bool cut_mattered = cut && text.find('\x1A') == std::string::npos;
    *error = "drop file " + path + ": " + (cut_mattered ? cut_reason(text) : reason);
    return false;
  }
  d.path = path;
  *info = d;
  return true;
}

std::string drop_caller_name(const DropInfo& info, bool use_real_name) {
  const std::string& first = use_real_name ? info.real_name : info.alias;
  const std::string& other = use_real_name ? info.alias : info.real_name;
  return cut(first.empty() ? other : first, kCallerNameBytes);
}

}  // namespace odk
