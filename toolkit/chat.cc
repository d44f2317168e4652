// Chat between the sysop and the caller on one shared screen.

#include "toolkit/chat.h"

#include <string>

#include "toolkit/attr.h"
#include "toolkit/toolkit.h"
#include "toolkit/session.h"

namespace odk {
namespace {

// The last column a chat line uses.
constexpr std::size_t kChatWidth = 79;
constexpr int kDefaultSysopColour = 12;
constexpr int kDefaultUserColour = 15;

struct Chat {
  bool active = false;
  bool end_asked = false;
  std::string row;  // what the current screen row holds
};

Chat& C() {
  static Chat c;
  return c;
}

// Leaves the chat state clean however chat_run() is left.
struct ChatScope {
  ChatScope() {
    C().active = true;
    C().end_asked = false;
    C().row.clear();
  }
  ~ChatScope() {
    C().active = false;
    C().end_asked = false;
  }
};

void erase_chars(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) od_disp_str("\b \b");
}

// One key from either typist, in that typist's colour.
void type_key(int key, int colour) {
  Chat& c = C();
  od_set_attrib(colour);
  if (key == '\r' || key == '\n') {
    od_disp_str("\r\n");
    c.row.clear();
    return;
  }
  if (key == 8 || key == 127) {
    if (!c.row.empty()) {
      c.row.pop_back();
      erase_chars(1);
    }
    return;
  }
  if (key < ' ' || key > 255) return;
  if (c.row.size() >= kChatWidth) {
    // Word wrap: a word cut by the edge moves down whole.
    std::size_t space = c.row.rfind(' ');
    std::string carried;
    if (key != ' ' && space != std::string::npos && space + 1 < c.row.size()) {
      carried = c.row.substr(space + 1);
      erase_chars(carried.size());
    }
    od_disp_str("\r\n");
    c.row = carried;
    od_disp_str(carried.c_str());
    if (key == ' ') return;  // a space at the edge is the line break itself
  }
  c.row.push_back(static_cast<char>(key));
  od_putch(key);
}

}  // namespace

int chat_colour(int attribute, int fallback) {
  attribute &= 0xFF;
  if ((attribute & 0x0F) == ((attribute >> 4) & 0x07)) return fallback;
  return attribute;
}

bool chat_active() { return C().active; }

void chat_end() { C().end_asked = true; }

void chat_sysop_key(int key) {
  if (!C().active) return;
  note_activity();
  type_key(key, chat_colour(od_control.chat_sysop_col, kDefaultSysopColour));
}

void chat_run() {
  Chat& c = C();
  if (c.active) return;
  ensure_started();
  ChatScope scope;
  log_event(kLogChatStart);
  int before = current_attr();
  od_set_attrib(7);
  od_disp_str("\r\n\r\n The sysop is here to chat with you.\r\n\r\n");
  flush();
  while (!c.end_asked) {
    int key = wait_key(250);
    if (key == 0) continue;
    if (c.end_asked) {
      push_key(key);  // typed after the end: the door's
      break;
    }
    type_key(key, chat_colour(od_control.chat_user_col, kDefaultUserColour));
  }
  od_set_attrib(7);
  od_disp_str("\r\n\r\n Chat ended.\r\n");
  if (before != kAttrUnknown) od_set_attrib(before);
  flush();
  log_event(kLogChatEnd);
}

}  // namespace odk
