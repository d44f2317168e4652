// The session's console socket: accepting consoles, mirroring the caller's
// output to them, and acting on their commands inside the toolkit's waits.

#include "toolkit/sysop_console.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/clock.h"
#include "toolkit/attr.h"
#include "toolkit/chat.h"
#include "toolkit/console_protocol.h"
#include "toolkit/console_socket.h"
#include "toolkit/session.h"
#include "toolkit/toolkit.h"

namespace odk {
namespace {

// The screen replayed to a console that attaches: what was sent since the
// last clear, at most this much.
constexpr std::size_t kReplayLimit = 64 * 1024;
// Minutes a sysop can give in all.
constexpr int kMaxMinutes = 32767;

struct Console {
  int fd = -1;
  int id = 0;
  console::FrameReader reader;
  std::string pending;  // frames not yet taken by the console
  bool dead = false;
  bool logged = false;  // its attaching is in the log (a console that only
                        // looks who is on never gets there)
};

// Finds the last screen clear in the output stream, across calls, without
// taking AVATAR's arguments for commands.
class ClearFinder {
 public:
  // The offset in `data` just at the last clear (npos when none).
  std::size_t last_clear(const char* data, std::size_t n, bool avatar) {
    std::size_t at = std::string::npos;
    for (std::size_t i = 0; i < n; ++i) {
      unsigned char b = static_cast<unsigned char>(data[i]);
      if (skip_ > 0) {
        --skip_;
        continue;
      }
      if (after_v_) {
        after_v_ = false;
        if (b == 0x01) skip_ = 1;       // ^V^A attribute
        else if (b == 0x08) skip_ = 2;  // ^V^H row column
        continue;
      }
      if (avatar && b == 0x16) {
        after_v_ = true;
      } else if (avatar && b == 0x19) {
        skip_ = 2;  // ^Y character count
      } else if (b == 0x0C) {
        at = i;
      } else if (b == 0x1B && i + 3 < n && std::memcmp(data + i, "\x1B[2J", 4) == 0) {
        at = i;
      }
    }
    return at;
  }

 private:
  int skip_ = 0;
  bool after_v_ = false;
};

struct Server {
  bool running = false;
  ConsoleListener listener;
  std::vector<std::unique_ptr<Console>> consoles;
  int next_id = 1;
  int depth = 0;  // handlers running (a chat runs inside one)
  std::string replay;
  int attr_seen = -1;    // the caller's attribute as of the last output
  int replay_attr = -1;  // and as the replay begins
  ClearFinder clears;
  bool ringing = false;       // a page rings: its answerer is being asked
  long long last_poll_ms = 0;  // when it last was
  long long last_bell_ms = 0;
  bool answered = false;
  int chat_owner = 0;  // the console whose chat runs
  bool in_tap = false;
  bool child_running = false;  // a child program has the caller's line
  std::string activity;        // what it said of itself last, made harmless
  long long activity_told_ms = 0;  // when the consoles were last told
};

Server& V() {
  static Server v;
  return v;
}

// A page rings while its answerer is asked (about twice a second); once
// the asking stops for longer than this, the page is over.
constexpr long long kPageGoneMs = 1500;
constexpr long long kBellMs = 3000;
// Consoles hear of a child's progress at most this often.
constexpr long long kActivityEveryMs = 1000;

bool ringing_now() {
  const Server& v = V();
  return v.ringing && monotonic_ms() - v.last_poll_ms <= kPageGoneMs;
}

// Keeps the console list stable while handlers run; dropped consoles are
// removed once the outermost one is done.
struct HandlerScope {
  HandlerScope() { ++V().depth; }
  ~HandlerScope() {
    Server& v = V();
    if (--v.depth > 0) return;
    for (auto it = v.consoles.begin(); it != v.consoles.end();) {
      it = (*it)->dead ? v.consoles.erase(it) : it + 1;
    }
  }
};

void drop(Console* c) {
  if (c->dead) return;
  c->dead = true;
  remove_wait_source(c->fd);
  close_console_socket(c->fd);
  c->pending.clear();
  Server& v = V();
  if (v.chat_owner == c->id) {
    v.chat_owner = 0;
    if (chat_active()) chat_end();  // the sysop left: the caller is not held
    v.answered = false;
  }
}

// Sends what the console has waiting, as far as it takes it now.
void push_out(Console* c) {
  while (!c->dead && !c->pending.empty()) {
    long w = send_without_waiting(c->fd, c->pending.data(), c->pending.size());
    if (w > 0) {
      c->pending.erase(0, static_cast<std::size_t>(w));
    } else if (w == 0) {
      break;
    } else {
      drop(c);
      return;
    }
  }
  if (c->pending.size() > kMaxBehind) drop(c);  // stopped reading: never wait for it
}

void send_frame(Console* c, char type, const std::string& payload) {
  if (c->dead) return;
  console::append_frame(type, payload, &c->pending);
  push_out(c);
}

std::string status_text() {
  const Server& v = V();
  const char* emulation = od_control.user_avatar ? "avatar"
                          : (od_control.user_ansi || od_control.user_rip) ? "ansi"
                                                                          : "ascii";
  const char* line = "stdio";
  switch (od_control.line_kind) {
    case kLineSocket: line = od_control.telnet ? "telnet" : "socket"; break;
    case kLineSerial: line = "serial"; break;
    case kLineLocal: line = "local"; break;
    default: break;
  }
  std::string s;
  s += "node=" + std::to_string(od_control.node) + "\n";
  // The names came from the drop file: the console's status line shows
  // them as text.
  s += "user=" + od_harmless(od_control.user_name) + "\n";
  s += "system=" + od_harmless(od_control.system_name) + "\n";
  s += "minutes=" + std::to_string(od_control.user_timelimit) + "\n";
  s += std::string("page=") + (ringing_now() && !v.answered ? "1" : "0") + "\n";
  // A chat answered or started by a console counts from that moment.
  s += std::string("chat=") + (chat_active() || v.chat_owner != 0 ? "1" : "0") + "\n";
  s += std::string("emulation=") + emulation + "\n";
  s += std::string("line=") + line + "\n";
  s += "pid=" + std::to_string(own_process_id()) + "\n";
  if (!v.activity.empty()) s += "activity=" + v.activity + "\n";
  return s;
}

void broadcast(char type, const std::string& payload) {
  for (auto& c : V().consoles) send_frame(c.get(), type, payload);
}

// Every byte the caller gets goes to the consoles too.
void tap(const char* data, std::size_t n) {
  Server& v = V();
  if (v.in_tap || n == 0) return;
  v.in_tap = true;
  std::size_t clear = v.clears.last_clear(data, n, od_control.user_avatar != 0);
  if (clear != std::string::npos) {
    v.replay.assign(data + clear, n - clear);
    v.replay_attr = v.attr_seen;
  } else {
    v.replay.append(data, n);
  }
  if (v.replay.size() > kReplayLimit) {
    // Keep the newer half, from a line start.  (The colour in force there
    // is no longer known; the next change sets it.)
    std::size_t cut = v.replay.find('\n', v.replay.size() - kReplayLimit / 2);
    v.replay.erase(0, cut == std::string::npos ? v.replay.size() - kReplayLimit / 2 : cut + 1);
    v.replay_attr = -1;
  }
  // Attribute changes send their bytes after setting the new attribute.
  v.attr_seen = current_attr();
  if (!v.consoles.empty()) {
    HandlerScope scope;
    std::string frame;
    console::append_frame(console::kOutput, data, n, &frame);
    for (std::size_t i = 0; i < v.consoles.size(); ++i) {
      Console* c = v.consoles[i].get();
      if (c->dead) continue;
      c->pending += frame;
      push_out(c);
    }
  }
  v.in_tap = false;
}

// Logs what the sysop did: "console ACTION caller="NAME"" and `details`.
void log_action(const char* action, const std::string& details) {
  std::string name = od_harmless(od_control.user_name);
  for (char& c : name) c = c == '"' ? '\'' : c;
  log_event((std::string("console ") + action + " caller=\"" + name + "\"" + details).c_str());
}

void change_time(const std::string& text) {
  char* end = nullptr;
  long delta = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || delta == 0) return;
  // The frame's number is the console's word, not ours: no change can be
  // larger than the whole range of minutes, so it is clamped before any
  // sum is made.
  if (delta > kMaxMinutes) delta = kMaxMinutes;
  if (delta < -kMaxMinutes) delta = -kMaxMinutes;
  long now = od_control.user_timelimit;
  long minutes = now + delta;
  if (minutes > kMaxMinutes) minutes = kMaxMinutes;
  // Taking time never takes the last minute: ending a call is a key of
  // its own.
  if (delta < 0 && minutes < 1) minutes = now < 1 ? now : 1;
  od_control.user_timelimit = static_cast<int16_t>(minutes);
  if (minutes != now) {
    log_action(minutes > now ? "time-given" : "time-taken",
               " minutes=" + std::to_string(minutes > now ? minutes - now : now - minutes) +
                   " left=" + std::to_string(minutes));
  }
}

void start_chat(Console* c) {
  Server& v = V();
  if (chat_active() || v.chat_owner != 0) return;
  v.chat_owner = c->id;
  if (ringing_now()) {
    // The page is answered: its own loop runs the chat.
    v.answered = true;
    broadcast(console::kStatus, status_text());
    return;
  }
  broadcast(console::kStatus, status_text());
  chat_run();
  v.chat_owner = 0;
  broadcast(console::kStatus, status_text());
}

// Whether `type` would write to the caller's line or end the session.
bool needs_the_line(char type) {
  return type == console::kChat || type == console::kChatKeys || type == console::kHangUp ||
         type == console::kReturn;
}

void handle(Console* c, char type, const std::string& payload) {
  if (V().child_running && needs_the_line(type)) {
    // The program has the line: nothing may write to it or end the
    // session under it.
    send_frame(c, console::kNotice, "a program has the caller's line; try again when it ends");
    return;
  }
  switch (type) {
    case console::kStatus:
      send_frame(c, console::kStatus, status_text());
      break;
    case console::kChat:
      start_chat(c);
      break;
    case console::kChatKeys:
      for (unsigned char key : payload) chat_sysop_key(key);
      flush();
      break;
    case console::kEndChat:
      if (chat_active()) chat_end();
      break;
    case console::kTime:
      change_time(payload);
      broadcast(console::kStatus, status_text());
      break;
    case console::kHangUp:
      od_disp_str("\r\n\r\n The sysop has ended your call.\r\n");
      log_action("call-ended", "");
      log_event(kLogSysopHangup);
      od_exit(od_control.errorlevel_hangup, true);
    case console::kReturn:
      od_disp_str("\r\n\r\n The sysop is returning you to the BBS.\r\n");
      log_action("caller-returned", "");
      log_event(kLogSysopReturn);
      od_exit(od_control.errorlevel_sysop_return, false);
    default:
      break;
  }
}

const char kCommands[] = {console::kStatus, console::kChat,   console::kChatKeys,
                          console::kEndChat, console::kTime,  console::kHangUp,
                          console::kReturn,  '\0'};

// Reads what every console sent and acts on each whole frame.  Frames are
// taken off the stream before they are acted on, so a chat started here,
// whose waits come back into this handler, never sees one twice.
void on_console_ready() {
  Server& v = V();
  HandlerScope scope;
  for (std::size_t i = 0; i < v.consoles.size(); ++i) {
    Console* c = v.consoles[i].get();
    if (c->dead) continue;
    char buf[4096];
    long n = receive_without_waiting(c->fd, buf, sizeof buf);
    if (n < 0) {
      drop(c);
      if (c->logged) log_event("Sysop console detached");
      continue;
    }
    if (n > 0) {
      c->reader.feed(buf, static_cast<std::size_t>(n));
      if (!c->logged) log_event("Sysop console attached");
      c->logged = true;
    }
    push_out(c);
    while (!c->dead) {
      char type;
      std::string payload;
      console::FrameReader::Result r = c->reader.next(kCommands, &type, &payload);
      if (r == console::FrameReader::kNeedMore) break;
      if (r == console::FrameReader::kGarbage) {
        send_frame(c, console::kNotice, "the console sent something the session cannot read");
        drop(c);
        log_event("Sysop console dropped: unreadable data");
        break;
      }
      handle(c, type, payload);
    }
  }
}

void refuse(int fd, const std::string& why) {
  std::string frame;
  console::append_frame(console::kNotice, why, &frame);
  send_without_waiting(fd, frame.data(), frame.size());
  close_console_socket(fd);
}

void on_listen_ready() {
  Server& v = V();
  HandlerScope scope;
  for (;;) {
    long uid = -1;
    int fd = accept_console(v.listener.fd, &uid);
    if (fd < 0) break;
    if (!is_own_user(uid)) {
      refuse(fd, "refused: the console runs as another user than the door");
      log_event(("Sysop console refused: user id " + std::to_string(uid)).c_str());
      continue;
    }
    int live = 0;
    for (auto& c : v.consoles) live += c->dead ? 0 : 1;
    if (live >= kMaxConsoles) {
      refuse(fd, "refused: " + std::to_string(kMaxConsoles) +
                     " consoles are attached to this session already");
      continue;
    }
    auto c = std::make_unique<Console>();
    c->fd = fd;
    c->id = v.next_id++;
    Console* raw = c.get();
    v.consoles.push_back(std::move(c));
    add_wait_source(fd, on_console_ready);
    send_frame(raw, console::kStatus, status_text());
    if (!v.replay.empty()) {
      // The replay starts from a clear screen in the colour then in force.
      std::string colour;
      if (v.replay_attr >= 0 && od_control.user_avatar) {
        colour = avatar_attr_change(kAttrUnknown, v.replay_attr);
      } else if (v.replay_attr >= 0 && (od_control.user_ansi || od_control.user_rip)) {
        colour = ansi_attr_change(kAttrUnknown, v.replay_attr);
      }
      console::append_frame(console::kOutput, colour + v.replay, &raw->pending);
      push_out(raw);
    }
    if (ringing_now() && !v.answered) {
      send_frame(raw, console::kNotice, "the caller is paging you");
    }
  }
}

// The page's answerer: rings the consoles (and, in a local session, the
// local console), and runs the chat once a console has answered.
bool answer_page() {
  Server& v = V();
  long long now = monotonic_ms();
  if (!ringing_now()) {
    v.ringing = true;
    v.answered = false;
    v.chat_owner = 0;
    v.last_bell_ms = 0;
    v.last_poll_ms = now;
    broadcast(console::kNotice, "the caller is paging you");
    broadcast(console::kStatus, status_text());
  }
  v.last_poll_ms = now;
  if (od_control.line_kind == kLineLocal && now - v.last_bell_ms >= kBellMs) {
    od_putch('\a');
    v.last_bell_ms = now;
  }
  if (!v.answered) return false;
  v.ringing = false;
  chat_run();
  v.answered = false;
  v.chat_owner = 0;
  broadcast(console::kStatus, status_text());
  return true;
}

// What a child program running in the caller's place says of itself.
void on_child_status(bool running, const std::string& text) {
  Server& v = V();
  v.child_running = running;
  const std::string shown = running ? od_harmless(text) : "";
  if (shown == v.activity) return;
  v.activity = shown;
  const long long now = monotonic_ms();
  // Its end and its first word are told at once, the rest at most once a
  // second.
  if (running && !shown.empty() && now - v.activity_told_ms < kActivityEveryMs) return;
  v.activity_told_ms = now;
  broadcast(console::kStatus, status_text());
}

// The session goes on without a console; the sysop learns why.
void no_console(const std::string& why) { report_to_sysop("Sysop console unavailable: " + why); }

}  // namespace

void console_start() {
  Server& v = V();
  if (v.running) return;
  set_page_answerer(answer_page);
  set_child_status_hook(on_child_status);
  std::string dir = console::socket_dir();
  std::string error;
  if (!console::secure_dir(dir, true, &error)) {
    no_console(error);
    return;
  }
  sweep_stale_console_sockets(dir);
  if (!listen_for_consoles(dir, od_control.node, &v.listener, &error)) {
    no_console(error);
    return;
  }
  v.running = true;
  add_wait_source(v.listener.fd, on_listen_ready);
  set_output_tap(tap);
  log_event(("Sysop console on " + v.listener.path).c_str());
}

void console_stop(int errorlevel) {
  Server& v = V();
  if (!v.running) return;
  v.running = false;
  set_output_tap(nullptr);
  for (auto& c : v.consoles) {
    if (c->dead) continue;
    send_frame(c.get(), console::kEnd, std::to_string(errorlevel));
    // A short grace for the last words; a console that does not read them
    // is not waited for.
    for (int tries = 0; tries < 10 && !c->dead && !c->pending.empty(); ++tries) {
      if (!wait_writable(c->fd, 20)) break;
      push_out(c.get());
    }
    drop(c.get());
  }
  remove_wait_source(v.listener.fd);
  stop_listening(v.listener);
}

}  // namespace odk
