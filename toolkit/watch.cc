// The sysop's console client: finds a session's socket, mirrors the
// caller's screen and sends the sysop's keys.

#include "toolkit/toolkit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp437.h"
#include "base/locale.h"
#include "base/text.h"
#include "toolkit/console_protocol.h"
#include "toolkit/console_socket.h"
#include "toolkit/directory.h"
#include "toolkit/harmless.h"
#include "toolkit/mirror.h"
#include "toolkit/status_line.h"
#include "toolkit/watch_platform.h"

namespace {

using odk::console::FrameReader;
using odk::MirrorRenderer;
namespace console = odk::console;

// Picks one running session, connects to its socket and runs a single loop that passes frames from
// the session to the sysop's terminal and keys the other way. od_watch_main probes the sockets and
// hands the connection, the first status and any bytes read past it to a Watcher. Watcher::run
// then waits on session and keyboard together; on_frame updates the state and take_keys turns
// bytes into commands or chat. The last status frame is the shared truth: whether chat is on, who
// is calling and whether the sysop is paged are all read from it.
constexpr int kMinutesPerKey = 5;
constexpr int kNoticeMs = 4000;
constexpr int kEscWaitMs = 80;
// Serves twice: the least gap between redraws of an unchanged status line, and how long run waits
// when a redraw is still owed.
constexpr int kRedrawMs = 200;

long long now_ms() { return monotonic_ms(); }

// Reads frames until one of the session's comes, or `timeout_ms` passes.
bool read_frame(int fd, FrameReader* reader, int timeout_ms, char* type, std::string* payload) {
  static const char kKnown[] = {console::kStatus, console::kOutput, console::kNotice,
                                console::kEnd, '\0'};
  // The deadline is fixed once, so a session that sends a few bytes at a time cannot stretch the
  // wait.
  long long end = now_ms() + timeout_ms;
  for (;;) {
    // Tried before waiting, since a frame may already lie in the reader from an earlier read.
    // Bytes beyond the returned frame stay in the reader for its next user.
    FrameReader::Result r = reader->next(kKnown, type, payload);
    if (r == FrameReader::kFrame) return true;
    if (r == FrameReader::kGarbage) return false;
    long long left = end - now_ms();
    if (left <= 0) return false;
    if (!odk::wait_for_session(fd, static_cast<int>(left))) return false;
    char buf[4096];
    long n = odk::read_session(fd, buf, sizeof buf);
    if (n <= 0) return false;
    reader->feed(buf, static_cast<std::size_t>(n));
  }
}

struct Found {
  std::string path;
  std::string status;  // the session's first status ("" when it refused)
  std::string notice;
};

// Every session listening in `dir`, with what it says about itself.
std::vector<Found> find_sessions(const std::string& dir) {
  std::vector<Found> found;
  std::vector<std::string> entries;
  if (!odk::list_directory(dir, &entries)) return found;
  std::vector<std::string> names;
  for (const std::string& name : entries) {
    // The length test demands something between "node" and ".sock": "node1.sock" has 10 characters
    // and passes, "node.sock" has 9 and does not.
    if (name.compare(0, 4, "node") == 0 && name.size() > 9 &&
        name.compare(name.size() - 5, 5, ".sock") == 0) {
      names.push_back(name);
    }
  }
  // Sorted as text, not by number, so node10.sock is listed before node2.sock.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    Found f;
    f.path = dir + "/" + name;
    std::string error;
    int fd = odk::connect_to_session(f.path, &error);
    if (fd < 0) continue;  // left by a session that ended badly
    FrameReader reader;
    char type;
    std::string payload;
    // Waits at most two seconds per session, so one that accepts but stays silent delays the list
    // without blocking it. It is still listed, with both status and notice empty.
    if (read_frame(fd, &reader, 2000, &type, &payload)) {
      if (type == console::kStatus) f.status = payload;
      else f.notice = payload;
    }
    odk::close_session(fd);
    found.push_back(f);
  }
  return found;
}

// CP437 text (the session's status, which carries names from outside) for
// the sysop's terminal: control bytes become '.', and on a terminal that
// is not UTF-8 the bytes 0x80 to 0x9F, which it would take for C1
// controls, become '?'.
std::string local_text(const std::string& cp437, bool utf8) {
  std::string out;
  for (unsigned char c : cp437) {
    // For example, 0x1B becomes '.' on either kind of terminal, while 0x9B, the one-byte form of
    // ESC [, becomes '?' on a terminal that is not UTF-8 and its CP437 character on one that is.
    if (is_control_byte(c)) out.push_back('.');
    else if (c < 0x80) out.push_back(static_cast<char>(c));
    else if (utf8) cp437_to_utf8(c, &out);
    else out.push_back(c < 0xA0 ? '?' : static_cast<char>(c));
  }
  return out;
}

std::string describe(const Found& f, bool utf8) {
  // No status came, so there are no fields to show; the notice stands in for them.
  if (f.status.empty()) return f.path + "  (" + f.notice + ")";
  return "node " + console::status_value(f.status, "node") + "  " +
         local_text(console::status_value(f.status, "user"), utf8) + "  " +
         console::status_value(f.status, "minutes") + " min left  " + f.path;
}

// The sysop's seat at one session. The handlers do not leave the loop themselves: they set detach_
// or ended_, which run tests on each turn. The socket stays the caller's to close, after run has
// returned.
class Watcher {
 public:
  // `status` is the session's first status frame; `reader` holds what came
  // after it.
  Watcher(int fd, bool utf8, const std::string& status, const FrameReader& reader)
      : fd_(fd), utf8_(utf8), mirror_(utf8), reader_(reader), status_(status) {
    // The emulation must be known before the first output is rendered, because the reader passed
    // in may already hold output frames.
    mirror_.set_avatar(console::status_value(status_, "emulation") == "avatar");
  }

  int run();

 private:
  enum KeyState { kKeyNormal, kKeyEsc, kKeyCsi, kKeySs3 };
  enum Confirm { kNone, kConfirmHangUp, kConfirmReturn };

  void send(char type, const std::string& payload = "");
  bool take_session_frames();
  bool drain_frames();
  void on_frame(char type, const std::string& payload);
  void take_keys(const char* data, std::size_t n);
  void command_key(unsigned char key);
  void lone_esc();
  void flush_chat();
  void draw_status();
  void begin_screen();
  void end_screen(const std::string& message);
  // Chat is on when the session says so, not when the sysop presses C. Until a status with chat=1
  // arrives, typed keys are still taken as commands.
  bool chatting() const { return console::status_value(status_, "chat") == "1"; }

  int fd_;
  bool utf8_;
  odk::SysopTerminal term_;
  MirrorRenderer mirror_;
  FrameReader reader_;
  std::string status_;
  std::string notice_;
  long long notice_until_ = 0;
  Confirm confirm_ = kNone;
  KeyState keys_ = kKeyNormal;
  long long esc_at_ = 0;
  Utf8Decoder utf8_in_;
  // Collects the chat keys of one read so that they leave as one frame; flush_chat empties it.
  std::string chat_keys_;
  bool detach_ = false;
  bool ended_ = false;
  std::string end_message_;
  long long last_bell_ = 0;
  std::string screen_out_;      // the mirror's output not yet written
  // Holds the whole sequence written, the bell included, so a draw with the bell differs from the
  // one before and is sent at once.
  std::string drawn_;           // the status line as last drawn
  long long drawn_at_ = 0;
  int rows_ = 0;                // the terminal's height the scroll region is for
  bool screen_touched_ = true;  // output came since
};

void Watcher::send(char type, const std::string& payload) {
  std::string frame;
  console::append_frame(type, payload, &frame);
  if (!odk::write_session(fd_, frame)) ended_ = true;
}

void Watcher::begin_screen() {
  int rows, cols;
  term_.size(&rows, &cols);
  std::string s = "\x1B[0m\x1B[2J";
  if (rows >= 3) s += "\x1B[1;" + std::to_string(rows - 1) + "r";
  s += "\x1B[H";
  rows_ = rows;
  odk::write_terminal(s);
}

void Watcher::end_screen(const std::string& message) {
  int rows, cols;
  term_.size(&rows, &cols);
  std::string s = "\x1B[r\x1B[0m\x1B[" + std::to_string(rows) + ";1H\x1B[K\r\n";
  if (!message.empty()) s += message + "\r\n";
  odk::write_terminal(s);
}

void Watcher::draw_status() {
  int rows, cols;
  term_.size(&rows, &cols);
  if (rows != rows_ && rows >= 3) {
    // The terminal was resized: the mirror scrolls above the new last row.
    odk::write_terminal("\x1B" "7\x1B[1;" + std::to_string(rows - 1) + "r\x1B" "8");
    screen_touched_ = true;
  }
  rows_ = rows;
  std::string node = console::status_value(status_, "node");
  std::string user = console::status_value(status_, "user");
  std::string minutes = console::status_value(status_, "minutes");
  bool paging = console::status_value(status_, "page") == "1";
  odk::StatusLine line;
  if (confirm_ == kConfirmHangUp) {
    line.head = " End the call (errorlevel 2, the line dropped)?";
    line.short_head = " End the call?";
    line.keys = {{"Y / N", "Y/N", 1}};
    line.question = true;
  } else if (confirm_ == kConfirmReturn) {
    line.head = " Return the caller to the BBS (errorlevel 5)?";
    line.short_head = " Return the caller?";
    line.keys = {{"Y / N", "Y/N", 1}};
    line.question = true;
  } else if (chatting()) {
    line.head = " CHAT with " + user + "  " + minutes + " min left";
    line.short_head = " CHAT " + user + " " + minutes + "m";
    line.keys = {{"ESC ends the chat", "ESC", 1}};
  } else {
    line = odk::watching_status_line(node, user, minutes, paging,
                                     console::status_value(status_, "activity"));
  }
  if (!notice_.empty() && now_ms() < notice_until_) {
    line.head = " " + notice_ + "  |" + line.head;
    line.short_head = " " + notice_ + " |" + line.short_head;
  }
  std::string text = odk::fit_status_line(line, static_cast<std::size_t>(cols));
  text.append(static_cast<std::size_t>(cols) - text.size(), ' ');
  std::string s = "\x1B" "7\x1B[" + std::to_string(rows) + ";1H\x1B[0;30;47m" +
                  local_text(text, utf8_) + "\x1B[0m\x1B" "8";
  if (paging && now_ms() - last_bell_ >= 2000) {
    s += "\a";
    last_bell_ = now_ms();
  }
  // Drawn again when it changed, or a moment after the caller's output
  // may have written over it (not between every two keys of a typist).
  if (s == drawn_ && (!screen_touched_ || now_ms() - drawn_at_ < kRedrawMs)) return;
  drawn_ = s;
  drawn_at_ = now_ms();
  screen_touched_ = false;
  odk::write_terminal(s);
}

void Watcher::on_frame(char type, const std::string& payload) {
  switch (type) {
    case console::kStatus:
      status_ = payload;
      mirror_.set_avatar(console::status_value(status_, "emulation") == "avatar");
      // Chat has ended, so keys still held are thrown away rather than sent.
      if (!chatting()) flush_chat();
      break;
    case console::kOutput:
      // Written once the frames at hand are taken: a caller's typing comes
      // a key to a frame, and a write for each would leave the console
      // far behind.
      mirror_.render(payload.data(), payload.size(), &screen_out_);
      screen_touched_ = true;
      break;
    case console::kNotice:
      notice_ = payload;
      notice_until_ = now_ms() + kNoticeMs;
      break;
    case console::kEnd:
      ended_ = true;
      end_message_ = "The session on node " + console::status_value(status_, "node") +
                     " ended with errorlevel " + payload + ".";
      break;
    default:
      break;
  }
}

// Acts on every whole frame the session sent; false once it is gone.
bool Watcher::take_session_frames() {
  char buf[8192];
  long n = odk::read_session(fd_, buf, sizeof buf);
  if (n <= 0) {
    // Zero means nothing to read for now, and the loop goes on; a negative result means the
    // connection is gone. A message already set, such as the one naming the errorlevel, is kept.
    if (n == 0) return true;
    if (end_message_.empty()) end_message_ = "The session has ended.";
    return false;
  }
  reader_.feed(buf, static_cast<std::size_t>(n));
  return drain_frames();
}

bool Watcher::drain_frames() {
  static const char kKnown[] = {console::kStatus, console::kOutput, console::kNotice,
                                console::kEnd, '\0'};
  bool garbage = false;
  for (;;) {
    char type;
    std::string payload;
    FrameReader::Result r = reader_.next(kKnown, &type, &payload);
    if (r == FrameReader::kNeedMore) break;
    if (r == FrameReader::kGarbage) {
      end_message_ = "The session sent something this console cannot read.";
      garbage = true;
      break;
    }
    on_frame(type, payload);
  }
  if (!screen_out_.empty()) {
    odk::write_terminal(screen_out_);
    screen_out_.clear();
  }
  return !garbage && !ended_;
}

void Watcher::flush_chat() {
  if (chat_keys_.empty()) return;
  if (chatting()) send(console::kChatKeys, chat_keys_);
  chat_keys_.clear();
}

void Watcher::lone_esc() {
  if (chatting()) {
    // Keys typed before the ESC go first, so the caller gets the end of the sentence before the
    // chat closes.
    flush_chat();
    send(console::kEndChat);
  } else {
    confirm_ = kNone;
  }
}

void Watcher::command_key(unsigned char key) {
  // While a question is open, the next key answers it and does nothing else: H then Q cancels the
  // hang-up but does not detach.
  if (confirm_ != kNone) {
    if (key == 'y' || key == 'Y') {
      send(confirm_ == kConfirmHangUp ? console::kHangUp : console::kReturn);
    }
    confirm_ = kNone;
    return;
  }
  switch (key) {
    case 'c': case 'C': case 'a': case 'A':
      send(console::kChat);
      break;
    // '=' and '_' share keys with '+' and '-' on common keyboards, so the sysop need not mind
    // Shift.
    case '+': case '=':
      send(console::kTime, "+" + std::to_string(kMinutesPerKey));
      break;
    case '-': case '_':
      send(console::kTime, "-" + std::to_string(kMinutesPerKey));
      break;
    case 'h': case 'H':
      confirm_ = kConfirmHangUp;
      break;
    case 'r': case 'R':
      confirm_ = kConfirmReturn;
      break;
    // 3 and 4 are Ctrl-C and Ctrl-D arriving as plain bytes; they detach like Q.
    case 'q': case 'Q': case 3: case 4:
      detach_ = true;
      break;
    default:
      break;
  }
}

void Watcher::take_keys(const char* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(data[i]);
    switch (keys_) {
      case kKeyEsc:
        if (b == '[') {
          keys_ = kKeyCsi;
          continue;
        }
        if (b == 'O') {
          keys_ = kKeySs3;
          continue;
        }
        // The ESC turned out to stand alone. It is acted on first, then the current byte is
        // handled below, so a second ESC starts a new wait.
        keys_ = kKeyNormal;
        lone_esc();
        break;  // and the byte counts on its own
      case kKeyCsi:
        // Parameter bytes lie below 0x40 and the final byte ends the sequence: for Ctrl-Right, ESC
        // [ 1 ; 5 C, the bytes 1 ; 5 are swallowed and C closes it. Without this, the C would open
        // a chat.
        if (b >= 0x40 && b <= 0x7E) keys_ = kKeyNormal;
        continue;
      case kKeySs3:
        keys_ = kKeyNormal;
        continue;
      case kKeyNormal:
        break;
    }
    if (b == 0x1B) {
      keys_ = kKeyEsc;
      esc_at_ = now_ms();
      continue;
    }
    if (!chatting()) {
      command_key(b);
      continue;
    }
    // The caller's side knows Enter as '\r' and erase as backspace, whichever form the sysop's
    // terminal sends.
    if (b == '\n') b = '\r';
    if (b == 127) b = 8;
    if (utf8_ && b >= 0x80) {
      unsigned char cp437;
      // The decoder is a member so that a character split between two reads is completed by the
      // next one; until then nothing is added.
      if (!utf8_in_.feed(b, &cp437)) continue;
      b = cp437;
    }
    chat_keys_.push_back(static_cast<char>(b));
  }
  flush_chat();
}

int Watcher::run() {
  begin_screen();
  // Frames that arrived along with the first status already sit in reader_, where waiting on the
  // socket would not notice them.
  if (!drain_frames()) ended_ = true;
  long long last_poll = 0;
  while (!odk::watch_stop_requested() && !detach_ && !ended_) {
    long long now = now_ms();
    if (now - last_poll >= 1000) {
      // Asks for a fresh status each second, which keeps the minutes, page and chat state current
      // even when the caller is idle.
      send(console::kStatus);
      last_poll = now;
    }
    draw_status();
    // The shortest need wins by coming last: 1000 ms for the next poll, 200 ms when the status
    // line may have been overwritten, 80 ms when an ESC is waiting to be judged.
    int timeout = 1000;
    if (screen_touched_) timeout = kRedrawMs;
    if (keys_ == kKeyEsc) timeout = kEscWaitMs;
    bool session_ready = false, keys_ready = false;
    if (odk::wait_session_or_keys(fd_, timeout, &session_ready, &keys_ready) < 0) break;
    // Session frames come before keys, so keys are sorted into chat or commands by the newest
    // status at hand.
    if (session_ready) {
      if (!take_session_frames()) break;
    }
    if (keys_ready) {
      char buf[256];
      long n = odk::read_keys(buf, sizeof buf);
      if (n <= 0) {
        detach_ = true;  // no more keys: leave the session to itself
      } else {
        take_keys(buf, static_cast<std::size_t>(n));
      }
    }
    // Tested after the keys are read, so a '[' that arrived in time has already turned the ESC
    // into a sequence. An ESC with nothing after it for 80 ms counts as the key itself.
    if (keys_ == kKeyEsc && now_ms() - esc_at_ >= kEscWaitMs) {
      keys_ = kKeyNormal;
      lone_esc();
    }
  }
  if (end_message_.empty()) end_message_ = "Detached; the session goes on.";
  end_screen(end_message_);
  return 0;
}

}  // namespace

int od_watch_main(int argc, char** argv) {
  std::string target;
  for (int i = 1; i < argc; ++i) {
    if (is_option(argv[i], "watch")) {
      if (i + 1 < argc && argv[i + 1][0] != '-') target = argv[i + 1];
      break;
    }
  }
  bool utf8 = locale_is_utf8();
  std::string dir = console::socket_dir();
  std::string path;
  if (target.find_first_of("/\\") != std::string::npos) {
    path = target;
  } else {
    std::string error;
    bool missing = odk::name_missing(dir);
    if (missing || !console::secure_dir(dir, false, &error)) {
      if (missing) {
        std::fprintf(stderr, "vnx: no session is running (none has listened in %s)\n",
                     dir.c_str());
      } else {
        std::fprintf(stderr, "vnx: %s\n", error.c_str());
      }
      return 1;
    }
    std::vector<Found> all = find_sessions(dir);
    std::vector<Found> picked;
    for (const Found& f : all) {
      if (target.empty() || console::status_value(f.status, "node") == target) {
        picked.push_back(f);
      }
    }
    if (picked.size() != 1) {
      if (picked.empty()) {
        std::fprintf(stderr, "vnx: no session is running%s%s\n",
                     target.empty() ? "" : " on node ", target.c_str());
      } else {
        std::fprintf(stderr, "vnx: %zu sessions are running; name one:\n", picked.size());
      }
      for (const Found& f : (picked.empty() ? all : picked)) {
        std::fprintf(stderr, "  %s\n", describe(f, utf8).c_str());
      }
      return 1;
    }
    path = picked[0].path;
  }
  std::string error;
  int fd = odk::connect_to_session(path, &error);
  if (fd < 0) {
    std::fprintf(stderr, "vnx: cannot attach to %s\n", error.c_str());
    return 1;
  }
  // The session's first word says whether it takes this console.
  FrameReader first;
  char type;
  std::string payload;
  if (!read_frame(fd, &first, 5000, &type, &payload) || type != console::kStatus) {
    std::fprintf(stderr, "vnx: %s: %s\n", path.c_str(),
                 type == console::kNotice ? payload.c_str() : "the session does not answer");
    odk::close_session(fd);
    return 1;
  }
  odk::catch_watch_stop_signals();
  Watcher w(fd, utf8, payload, first);
  int status = w.run();
  odk::close_session(fd);
  return status;
}
