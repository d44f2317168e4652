// The running session: start-up, the output path, waiting for keys while
// watching the line, the caller's time and inactivity, signals, the log
// and the ways out.

#include "toolkit/session.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "base/clock.h"
#include "base/cp437.h"
#include "base/locale.h"
#include "base/telnet_codec.h"
#include "toolkit/attr.h"
#include "toolkit/charset_probe.h"
#include "toolkit/dropfile.h"
#include "toolkit/host.h"
#include "toolkit/keys.h"
#include "toolkit/options.h"
#include "toolkit/session_platform.h"
#include "toolkit/sysop_console.h"

namespace odk {
namespace {

// A line that takes no more than this long to take a write is gone.
constexpr int kWriteTimeoutMs = 120000;
// On a line of standard input and output the last screen must have left
// before the door exits: some hosts stop reading the moment it does.
constexpr int kExitDrainMs = 2000;
constexpr int kExitSettleMs = 250;
// Output is sent on once this much waits, and at every wait.
constexpr std::size_t kFlushAt = 4096;
// The marks, in minutes left, at which the caller is warned.
constexpr int kTimeMarks[] = {5, 3, 2, 1};

class RealClock : public Clock {
 public:
  long long now_ms() override { return monotonic_ms(); }
};

struct Session {
  bool started = false;
  bool exiting = false;
  bool line_dead = false;
  std::unique_ptr<Line> line;
  RealClock real_clock;
  Clock* clock = &real_clock;
  ExitHook exit_hook = nullptr;

  TelnetDecoder telnet{TelnetCr::kLineEnd};  // the caller's keys
  Utf8Decoder utf8_in;
  KeyDecoder keys;
  std::string out;
  bool double_ff = false;  // 0xFF doubled on a line without telnet coding
  bool sent_any = false;  // any byte was sent to the caller
  int attr = kAttrUnknown;

  long long start_ms = 0;
  long seconds_at_start = 0;
  int16_t published_minutes = 0;
  int warned_mark = 1000;  // the lowest mark warned about so far
  long long last_activity_ms = 0;
  bool idle_warned = false;

  double delay_scale = -1;  // set by a test: overrides VNX_DELAY_SCALE

  OutputTap tap = nullptr;
  struct Source {
    int fd;
    ReadyHandler ready;
  };
  std::vector<Source> sources;
  std::deque<int> pushed_keys;
  ChildStatusHook child_status = nullptr;
};

Session& S() {
  static Session s;
  return s;
}

void copy_text(char* field, std::size_t width, const std::string& text) {
  std::snprintf(field, width, "%s", text.c_str());
}

const char* program_name() { return od_control.prog_name[0] ? od_control.prog_name : "door"; }

[[noreturn]] void fatal(const std::string& reason) {
  report_to_sysop(reason);
  std::exit(od_control.errorlevel_fatal);
}

void fill_from_drop(const DropInfo& d) {
  copy_text(od_control.user_name, sizeof od_control.user_name,
            drop_caller_name(d, options().real_name));
  copy_text(od_control.system_name, sizeof od_control.system_name, d.system_name);
  copy_text(od_control.sysop_name, sizeof od_control.sysop_name, d.sysop_name);
  od_control.user_ansi = d.ansi || d.rip;
  od_control.user_avatar = d.avatar;
  od_control.user_rip = d.rip;
  od_control.port = static_cast<uint8_t>(d.port < 0 ? 0 : d.port);
  od_control.user_screen_length = static_cast<int16_t>(d.screen_length);
  od_control.node = static_cast<int16_t>(d.node);
  S().seconds_at_start = d.seconds_left;
}

// How the caller is connected: an option wins, else the drop file decides.
LineChoice choose_line(const DropInfo* drop) {
  const Options& o = options();
  LineChoice choice;
  if (o.local) {
    choice.kind = kLineLocal;
  } else if (o.connect_port > 0) {
    choice.kind = kLineSocket;
    choice.connect_port = o.connect_port;
  } else if (o.socket_fd >= 0) {
    choice.kind = kLineSocket;
    choice.fd = o.socket_fd;
  } else if (!o.serial.empty()) {
    choice.kind = kLineSerial;
    choice.device = o.serial;
  } else if (o.stdio || drop == nullptr) {
    choice.kind = kLineStdio;
  } else if (drop->comm_type == 2 && drop->comm_handle > 0 &&
             fd_is_socket(static_cast<int>(drop->comm_handle))) {
    choice.kind = kLineSocket;
    choice.fd = static_cast<int>(drop->comm_handle);
  } else if (drop->comm_type == 1 && drop->comm_handle > 0 &&
             fd_is_terminal(static_cast<int>(drop->comm_handle))) {
    choice.kind = kLineSerial;
    choice.fd = static_cast<int>(drop->comm_handle);
  } else {
    choice.kind = kLineStdio;  // comm type 0, a handle that is not open, COM0:, ...
    if ((drop->comm_type == 1 || drop->comm_type == 2) && drop->comm_handle > 0) {
      // The BBS meant another line than the one the door gets: say so
      // where the sysop looks, and serve the caller on stdio all the same.
      report_to_sysop(drop->path + ": comm type " + std::to_string(drop->comm_type) +
                      " names handle " + std::to_string(drop->comm_handle) +
                      ", which is not an open " +
                      (drop->comm_type == 2 ? "socket" : "terminal") +
                      "; the caller is taken on standard input and output");
    }
  }
  if (drop != nullptr) choice.baud = drop->baud;
  return choice;
}

// Mystic's node pty: 0xFF doubled on the way out (unless -raw says its
// server does that itself), and the caller dropped through their own
// socket.
void start_mystic_line(const Options& o) {
  Session& s = S();
  s.double_ff = o.telnet != 0;
  std::string why;
  int fd = find_callers_socket(s.line->in_fd(), s.line->out_fd(), &why);
  hang_up_through_socket(fd);
  if (fd < 0) {
    report_to_sysop("Mystic's caller socket not found (" + why +
                    "): a hang-up returns the caller to Mystic");
  }
}

void start_local_caller() {
  const char* user = std::getenv("USER");
  if (od_control.sysop_name[0] == '\0') {
    copy_text(od_control.sysop_name, sizeof od_control.sysop_name, user ? user : "Sysop");
  }
  if (od_control.system_name[0] == '\0') {
    copy_text(od_control.system_name, sizeof od_control.system_name, "Local console");
  }
  od_control.user_ansi = local_console_shows_ansi() ? 1 : 0;
  if (od_control.user_name[0] == '\0') {
    od_disp_str("\r\nLocal session.  The caller's name: ");
    char name[36];
    od_input_str(name, 35, ' ', 255);
    if (name[0] == '\0') std::snprintf(name, sizeof name, "%.35s", od_control.sysop_name);
    copy_text(od_control.user_name, sizeof od_control.user_name, name);
  }
}

void apply_default_colours() {
  auto dflt = [](uint8_t& field, uint8_t value) {
    if (field == 0) field = value;
  };
  dflt(od_control.list_title_col, 15);
  dflt(od_control.list_name_col, 14);
  dflt(od_control.list_size_col, 13);
  dflt(od_control.list_comment_col, 3);
  dflt(od_control.list_offline_col, 12);
  dflt(od_control.chat_sysop_col, 12);
  dflt(od_control.chat_user_col, 15);
  if (od_control.irq == 0 || od_control.irq > 15) {
    od_control.irq = (od_control.port == 0 || od_control.port == 2) ? 4 : 3;
  }
}

void begin_clock() {
  Session& s = S();
  s.start_ms = s.clock->now_ms();
  s.last_activity_ms = s.start_ms;
  long limit = 32767L * 60;
  if (s.seconds_at_start > limit) s.seconds_at_start = limit;
  if (s.seconds_at_start < 0) s.seconds_at_start = 0;
  s.published_minutes = static_cast<int16_t>(s.seconds_at_start / 60);
  od_control.user_timelimit = s.published_minutes;
}

long seconds_left() {
  Session& s = S();
  long long elapsed = (s.clock->now_ms() - s.start_ms) / 1000;
  // Someone (the sysop's console) set a new time: count on from there,
  // keeping the seconds of the minute under way.
  if (od_control.user_timelimit != s.published_minutes) {
    s.seconds_at_start += (od_control.user_timelimit - s.published_minutes) * 60L;
    if (s.seconds_at_start < static_cast<long>(elapsed)) {
      s.seconds_at_start = static_cast<long>(elapsed);
    }
    s.warned_mark = 1000;
  }
  long left = s.seconds_at_start - static_cast<long>(elapsed);
  if (left < 0) left = 0;
  s.published_minutes = static_cast<int16_t>(left / 60);
  od_control.user_timelimit = s.published_minutes;
  return left;
}

void end_for_carrier() {
  S().line_dead = true;
  log_event(kLogCarrierLost);
  od_exit(od_control.errorlevel_carrier, false);
}

void check_signals() {
  if (stop_signal_pending()) {
    // A hang-up from the BBS, or the node being shut down: the caller is
    // gone either way, so nothing more is sent.
    end_for_carrier();
  }
}

void check_time() {
  Session& s = S();
  long left = seconds_left();
  if (left <= 0) {
    od_disp_str("\r\n\r\n Your time is up.  Returning you to the BBS...\r\n");
    log_event(kLogTimeExpired);
    od_exit(od_control.errorlevel_time, false);
  }
  // One warning for the lowest mark reached: a check that finds several
  // marks passed at once (a caller who comes in with a minute left) tells
  // the caller once.
  int reached = 0;
  for (int mark : kTimeMarks) {
    if (left <= mark * 60L && mark < s.warned_mark) reached = mark;
  }
  if (reached != 0) {
    s.warned_mark = reached;
    long minutes = (left + 59) / 60;
    char text[80];
    std::snprintf(text, sizeof text, "\a\r\n [ %ld minute%s left ]\r\n", minutes,
                  minutes == 1 ? "" : "s");
    od_disp_str(text);
    flush();
  }
}

void check_idle() {
  Session& s = S();
  int limit = od_control.inactivity_seconds;
  if (limit <= 0) return;
  long long idle = s.clock->now_ms() - s.last_activity_ms;
  long long warn_before = limit >= 120 ? 60000 : limit * 500LL;
  if (idle >= limit * 1000LL) {
    od_disp_str("\r\n\r\n No key for too long: disconnecting.\r\n");
    log_event(kLogInactivity);
    od_exit(od_control.errorlevel_inactivity, true);
  }
  if (!s.idle_warned && idle >= limit * 1000LL - warn_before) {
    s.idle_warned = true;
    od_disp_str("\a\r\n [ Are you still there?  Press a key, or the line drops soon. ]\r\n");
    flush();
  }
}

void run_checks() {
  check_signals();
  if (od_control.brief) return;  // a brief visit keeps no time
  check_time();
  check_idle();
}

bool telnet_line() { return od_control.line_kind == kLineSocket && od_control.telnet; }

// Appends `n` bytes for the caller to *out, coded as the line needs.
void code_for_line(const unsigned char* p, std::size_t n, std::string* out) {
  if (telnet_line() || S().double_ff) {
    telnet_encode(p, n, out);
  } else {
    out->append(reinterpret_cast<const char*>(p), n);
  }
}

// The caller's data bytes in what came off the line.
std::string decode_line(const unsigned char* buf, int n) {
  std::string data;
  if (telnet_line()) {
    S().telnet.decode(buf, static_cast<std::size_t>(n), &data);
  } else {
    data.assign(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
  }
  return data;
}

// Takes the caller's data bytes through UTF-8 decoding into keys.
void take_data(const std::string& data) {
  Session& s = S();
  long long now = s.clock->now_ms();
  for (char ch : data) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (od_control.utf8) {
      unsigned char k;
      if (s.utf8_in.feed(c, &k)) s.keys.feed(k, now);
    } else {
      s.keys.feed(c, now);
    }
  }
  note_activity();
}

// Takes bytes from the line through telnet and UTF-8 decoding into keys.
void take_bytes(const unsigned char* buf, int n) { take_data(decode_line(buf, n)); }

// Sends bytes to the caller at once, past the UTF-8 translation.  False
// when the line is gone.
bool send_raw_now(const char* text) {
  std::string out;
  S().sent_any = true;
  code_for_line(reinterpret_cast<const unsigned char*>(text), std::strlen(text), &out);
  return S().line->write(reinterpret_cast<const unsigned char*>(out.data()), out.size(),
                         kWriteTimeoutMs);
}

// Asks the caller's terminal whether it shows UTF-8 (see charset_probe.h):
// waits at most kCharsetProbeWaitMs for the answer, then erases what the
// probe drew.  The answer never reaches the door as typing; keys typed
// meanwhile are kept, in order.  Sets od_control.utf8.
void ask_terminal_charset() {
  Session& s = S();
  od_control.utf8 = 0;
  if (!send_raw_now(kCharsetProbe)) return;  // the next wait finds the line gone
  CursorReplyScanner scanner;
  std::string typed;
  long long end = s.clock->now_ms() + kCharsetProbeWaitMs;
  while (!scanner.answered() && !stop_signal_pending()) {
    long long left = end - s.clock->now_ms();
    if (left <= 0) break;
    unsigned char buf[256];
    int n = s.line->read(buf, sizeof buf, static_cast<int>(left));
    if (n < 0) break;
    for (char c : decode_line(buf, n)) scanner.feed(static_cast<unsigned char>(c), &typed);
  }
  // Half an answer goes on to the key decoder, which swallows the rest of
  // it as an escape sequence when it comes.
  scanner.finish(&typed);
  send_raw_now(kCharsetProbeErase);
  od_control.utf8 = scanner.answered() && probe_shows_utf8(scanner.column());
  if (!typed.empty()) take_data(typed);
}

// Waits up to `ms` on the line and the other sources together; runs the
// handlers of the sources that are ready.  True when the line has input.
bool wait_sources(int ms) {
  Session& s = S();
  std::vector<int> fds;
  fds.push_back(s.line->poll_fd());
  for (const Session::Source& src : s.sources) fds.push_back(src.fd);
  std::vector<bool> is_ready;
  if (!wait_for_input(fds, ms, &is_ready)) return false;
  std::vector<Session::Source> ready;
  for (std::size_t i = 1; i < fds.size(); ++i) {
    if (is_ready[i]) ready.push_back(s.sources[i - 1]);
  }
  for (const Session::Source& src : ready) src.ready();
  return is_ready[0];
}

// Reads from the line for at most `ms`.
void read_line(int ms) {
  Session& s = S();
  if (!s.sources.empty() && s.line->poll_fd() >= 0) {
    if (!wait_sources(ms)) return;
    ms = 0;
  }
  unsigned char buf[1024];
  int n = s.line->read(buf, sizeof buf, ms);
  if (n < 0) end_for_carrier();
  if (n > 0) take_bytes(buf, n);
  s.keys.tick(s.clock->now_ms());
}

}  // namespace

void ensure_started() {
  if (!S().started) od_init();
}

int& current_attr() { return S().attr; }

bool uses_ansi() { return od_control.user_ansi || od_control.user_rip; }
bool uses_avatar() { return od_control.user_avatar != 0; }

void send(const char* data, std::size_t n) {
  ensure_started();
  Session& s = S();
  if (s.line_dead) return;
  if (s.tap != nullptr) s.tap(data, n);
  if (n > 0) s.sent_any = true;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  std::string utf8;
  if (od_control.utf8) {
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] < 0x7F) utf8.push_back(static_cast<char>(p[i]));
      else cp437_to_utf8(p[i], &utf8);
    }
    p = reinterpret_cast<const unsigned char*>(utf8.data());
    n = utf8.size();
  }
  code_for_line(p, n, &s.out);
  if (s.out.size() >= kFlushAt) flush();
}

void flush() {
  Session& s = S();
  if (s.out.empty() || !s.line) return;
  if (s.line_dead) {
    s.out.clear();
    return;
  }
  std::string pending;
  pending.swap(s.out);
  if (!s.line->write(reinterpret_cast<const unsigned char*>(pending.data()), pending.size(),
                     kWriteTimeoutMs)) {
    end_for_carrier();
  }
}

int wait_key(int timeout_ms) {
  ensure_started();
  Session& s = S();
  long long deadline = timeout_ms < 0 ? -1 : s.clock->now_ms() + timeout_ms;
  for (;;) {
    run_checks();
    if (!s.pushed_keys.empty()) {
      int k = s.pushed_keys.front();
      s.pushed_keys.pop_front();
      return k;
    }
    // Keys typed ahead are taken without sending first: their echoes then
    // go out together once the door really waits.
    if (s.keys.has_key()) return s.keys.take_key();
    flush();
    long long now = s.clock->now_ms();
    if (deadline >= 0 && now >= deadline) return 0;
    // Wake at least every second to keep the time and the idle limit.
    long long wait = 1000;
    if (deadline >= 0 && deadline - now < wait) wait = deadline - now;
    int esc = s.keys.pending_ms(now);
    if (esc >= 0 && esc < wait) wait = esc;
    read_line(static_cast<int>(wait));
  }
}

void poll_line() {
  ensure_started();
  flush();
  read_line(0);
  run_checks();
}

void note_activity() {
  S().last_activity_ms = S().clock->now_ms();
  S().idle_warned = false;
}

Line* line() { return S().line.get(); }

namespace {
bool g_line_hosted = false;
}  // namespace

bool line_hosted() { return g_line_hosted; }
void set_line_hosted(bool hosted) { g_line_hosted = hosted; }

bool line_doubles_ff() { return S().double_ff; }

bool stop_signal_pending() { return hangup_signal_noted() || shutdown_signal_noted(); }

void log_event(const char* text) {
  if (od_control.log_path[0] == '\0' || text == nullptr) return;
  std::string line = local_time_stamp() + " " +
                     (od_control.prog_name[0] ? od_control.prog_name : "door") + " node " +
                     std::to_string(od_control.node) + ": ";
  for (const char* p = text; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    line.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
  }
  line.push_back('\n');
  append_to_log(od_control.log_path, line);
}

// Whether standard error is the caller's own line, where the sysop's
// words would show on the caller's screen: the line once it is open;
// before that, the terminal on standard input or output when the caller
// is to be on them.
bool stderr_is_callers_line() {
  Line* l = S().line.get();
  if (l != nullptr) return fd_same_file(2, l->out_fd());
  const Options& o = options();
  bool stdio_line = !o.local && o.connect_port <= 0 && o.socket_fd < 0 && o.serial.empty();
  return stdio_line && fd_is_terminal(2) && (fd_same_file(2, 0) || fd_same_file(2, 1));
}

void report_to_sysop(const std::string& text) {
  log_event(text.c_str());
  if (stderr_is_callers_line()) return;  // the caller would see it
  std::fprintf(stderr, "%s: %s\n", program_name(), text.c_str());
  std::fflush(stderr);
}

void log_event(OdLogEvent event) {
  static const char* const kOwnWording[kLogMessageCount] = {
      "Carrier lost",       "Sysop ended the call",  "Caller's time expired",
      "Caller inactive",    "Sysop returned caller", "Door exits",
      "Sysop shell starts", "Sysop shell ends",      "Caller pages the sysop",
      "Chat starts",        "Chat ends",             "%s enters the door"};
  const char* text = od_control.log_messages[event] ? od_control.log_messages[event]
                                                   : kOwnWording[event];
  if (event == kLogEnter) {
    // The text is the door's own; the caller's name only fills its %s.
    char line[256];
    const char* at = std::strstr(text, "%s");
    if (at != nullptr) {
      std::snprintf(line, sizeof line, "%.*s%s%s", static_cast<int>(at - text), text,
                    od_harmless(od_control.user_name).c_str(), at + 2);
    } else {
      std::snprintf(line, sizeof line, "%s", text);
    }
    log_event(line);
    return;
  }
  log_event(text);
}

void start_for_testing(std::unique_ptr<Line> line, Clock* clock) {
  Session& s = S();
  s.line = std::move(line);
  if (clock != nullptr) s.clock = clock;
  s.started = true;
  s.seconds_at_start = od_control.user_timelimit * 60L;
  apply_default_colours();
  begin_clock();
}

void set_exit_hook(ExitHook hook) { S().exit_hook = hook; }

void set_output_tap(OutputTap tap) { S().tap = tap; }

void add_wait_source(int fd, ReadyHandler ready) { S().sources.push_back({fd, ready}); }

void remove_wait_source(int fd) {
  auto& v = S().sources;
  for (auto it = v.begin(); it != v.end();) {
    it = it->fd == fd ? v.erase(it) : it + 1;
  }
}

std::vector<int> wait_source_fds() {
  std::vector<int> fds;
  for (const Session::Source& src : S().sources) fds.push_back(src.fd);
  return fds;
}

void serve_wait_source(int fd) {
  // A handler may add or remove sources: the one to run is found first.
  ReadyHandler ready = nullptr;
  for (const Session::Source& src : S().sources) {
    if (src.fd == fd) ready = src.ready;
  }
  if (ready != nullptr) ready();
}

void set_child_status_hook(ChildStatusHook hook) { S().child_status = hook; }

void tell_child_status(bool running, const std::string& text) {
  if (S().child_status != nullptr) S().child_status(running, text);
}

void push_key(int key) { S().pushed_keys.push_back(key); }

void reset_for_testing() {
  Session& s = S();
  s.line.reset();
  s.started = false;
  s.exiting = false;
  s.line_dead = false;
  s.out.clear();
  s.double_ff = false;
  s.sent_any = false;
  s.attr = kAttrUnknown;
  s.keys = KeyDecoder();
  s.telnet = TelnetDecoder(TelnetCr::kLineEnd);
  s.utf8_in = Utf8Decoder();
  s.pushed_keys.clear();
  s.warned_mark = 1000;
  s.idle_warned = false;
  s.clock = &s.real_clock;
  s.delay_scale = -1;
}

void set_delay_scale_for_testing(double scale) { S().delay_scale = scale; }

}  // namespace odk

using odk::S;

void od_log_write(const char* text) { odk::log_event(text); }

void od_tell_sysop(const char* text) { odk::report_to_sysop(text != nullptr ? text : ""); }

void od_init() {
  odk::Session& s = S();
  if (s.started) return;
  s.started = true;  // output from here on goes through the line opened below

  const odk::Options& o = odk::options();
  odk::DropInfo drop;
  bool have_drop = false;
  if (!o.local || od_control.info_path[0] != '\0') {
    std::string error;
    if (!odk::read_drop_file(od_control.info_path, &drop, &error, odk::host_door32_time())) {
      odk::fatal(error);
    }
    odk::fill_from_drop(drop);
    have_drop = true;
  }

  odk::LineChoice choice = odk::choose_line(have_drop ? &drop : nullptr);
  std::string error;
  s.line = odk::open_line(choice, &error);
  if (!s.line) odk::fatal(error);
  od_control.line_kind = choice.kind;
  if (have_drop && odk::host_is_mystic(drop) && choice.kind == kLineStdio &&
      odk::fd_is_terminal(s.line->in_fd())) {
    odk::start_mystic_line(o);
  }
  odk::set_line_hosted(choice.kind == kLineStdio || choice.connect_port > 0);
  if (choice.kind == kLineSocket) {
    // The BBS does the telnet work itself when it says so (Synchronet) or
    // bridges the caller through a port of its own (ENiGMA); otherwise the
    // socket is the caller's own telnet connection.
    bool bbs_does_telnet = odk::host_is_synchronet() || o.connect_port > 0;
    od_control.telnet = static_cast<uint8_t>(o.telnet >= 0 ? o.telnet : !bbs_does_telnet);
  } else {
    od_control.telnet = 0;
  }
  od_control.utf8 =
      static_cast<uint8_t>(o.utf8 >= 0 ? o.utf8 : (choice.kind == kLineLocal && locale_is_utf8()));

  odk::install_session_signals();
  // A caller's character set that nobody named is asked of an ANSI
  // terminal; others get CP437.  A brief visit does not stop to ask.
  if (o.utf8 < 0 && choice.kind != kLineLocal && odk::uses_ansi() && !od_control.brief) {
    odk::ask_terminal_charset();
  }
  odk::apply_default_colours();
  // A local session without a drop file has an hour.
  if (choice.kind == kLineLocal && !have_drop) s.seconds_at_start = 60 * 60;
  odk::begin_clock();
  if (choice.kind == kLineLocal) {
    odk::start_local_caller();
    odk::begin_clock();  // the time counts from when the caller is in
  }
  if (od_control.brief) return;
  odk::log_event(kLogEnter);
  odk::console_start();
}

namespace odk {
namespace {

// `milliseconds` as VNX_DELAY_SCALE (or a test) scales the fixed pauses.
long long scaled_ms(int milliseconds) {
  static const double env_scale = [] {
    const char* v = std::getenv("VNX_DELAY_SCALE");
    if (v == nullptr || *v == '\0') return 1.0;
    char* end = nullptr;
    double d = std::strtod(v, &end);
    // A test aid, read once; a huge scale would overflow the deadline.
    if (end == v || !(d >= 0)) return 1.0;
    return d > 1000 ? 1000.0 : d;
  }();
  double scale = S().delay_scale >= 0 ? S().delay_scale : env_scale;
  return static_cast<long long>(milliseconds * scale);
}

}  // namespace
}  // namespace odk

void od_sleep(int milliseconds) {
  odk::ensure_started();
  odk::Session& s = S();
  odk::flush();
  long long end = s.clock->now_ms() + odk::scaled_ms(milliseconds);
  for (;;) {
    odk::run_checks();
    long long now = s.clock->now_ms();
    if (now >= end) break;
    long long wait = end - now;
    if (wait > 1000) wait = 1000;
    odk::read_line(static_cast<int>(wait));  // keys typed now wait for the next read
  }
}

int od_wait_key(int milliseconds) {
  odk::ensure_started();
  long long ms = odk::scaled_ms(milliseconds);
  if (ms > INT_MAX) ms = INT_MAX;
  return odk::wait_key(static_cast<int>(ms));
}

void od_exit(int errorlevel, bool hang_up) {
  odk::Session& s = S();
  if (s.exiting) {
    // A failure while already on the way out.
    odk::restore_terminals_from_signal();
    std::exit(errorlevel);
  }
  s.exiting = true;
  if (s.line && !s.line_dead) {
    std::string pending;
    pending.swap(s.out);
    s.line->write(reinterpret_cast<const unsigned char*>(pending.data()), pending.size(),
                  5000);
    // Nothing to wait for when nothing was ever sent.
    if (od_control.line_kind == kLineStdio && s.sent_any) {
      s.line->drain(odk::kExitDrainMs, odk::kExitSettleMs);
    }
  }
  if (!od_control.brief) {
    odk::log_event(kLogExit);
    char exit_line[48];
    std::snprintf(exit_line, sizeof exit_line, "Exit with errorlevel %d", errorlevel);
    odk::log_event(exit_line);
  }
  odk::console_stop(errorlevel);
  if (s.line) {
    if (hang_up) {
      // Under Synchronet closing the line only returns the caller to the
      // BBS; the caller is dropped through its node directory.
      Status asked = odk::ask_host_to_hang_up();
      if (!asked.ok()) odk::report_to_sysop(asked.to_string());
      s.line->hang_up();
    } else {
      s.line->release();
    }
  }
  if (s.exit_hook != nullptr) s.exit_hook(errorlevel, hang_up);
  std::fflush(stdout);
  std::exit(errorlevel);
}
