#include "editor/terminal_platform.h"

#include <windows.h>

#include "base/locale.h"
#include "base/write_all.h"

namespace terminal {
namespace {

HANDLE in_handle = INVALID_HANDLE_VALUE;
HANDLE out_handle = INVALID_HANDLE_VALUE;
DWORD saved_in_mode = 0;
DWORD saved_out_mode = 0;
UINT saved_code_page = 0;  // the console's output code page when we changed it
bool out_mode_changed = false;

// Read by the console's control handler, which runs on a thread of its own.
volatile LONG raw_active = 0;
volatile LONG colour_sent = 0;

// Puts the console back, then lets the system end the program as it would
// have without the handler.
BOOL WINAPI on_control(DWORD) {
  if (colour_sent) {
    DWORD n;
    WriteFile(out_handle, kNormalColours, sizeof kNormalColours - 1, &n, nullptr);
  }
  restore_console();
  return FALSE;
}

}  // namespace

Console open_console() {
  Console c;
  in_handle = GetStdHandle(STD_INPUT_HANDLE);
  out_handle = GetStdHandle(STD_OUTPUT_HANDLE);
  c.in_terminal = GetConsoleMode(in_handle, &saved_in_mode) != 0;
  if (GetConsoleMode(out_handle, &saved_out_mode)) {
    // Colour goes out as ANSI sequences, which the console shows once it
    // is asked to; one too old to do so gets the text plain.
    out_mode_changed = SetConsoleMode(out_handle, saved_out_mode |
                                                      ENABLE_PROCESSED_OUTPUT |
                                                      ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    c.out_terminal = out_mode_changed;
    // The editor's texts are CP437: shown as UTF-8 on a UTF-8 console, and
    // on any other the console shows CP437 while the editor runs.
    c.utf8 = locale_is_utf8();
    UINT page = GetConsoleOutputCP();
    if (!c.utf8 && page != 437 && SetConsoleOutputCP(437)) saved_code_page = page;
  }
  SetConsoleCtrlHandler(on_control, TRUE);
  return c;
}

void set_raw(bool raw) {
  if (!raw) {
    SetConsoleMode(in_handle, saved_in_mode);
    raw_active = 0;
    return;
  }
  // Ctrl+C stays a signal (processed input): it still stops the editor.
  DWORD modes = (saved_in_mode | ENABLE_PROCESSED_INPUT) & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  raw_active = 1;
  SetConsoleMode(in_handle, modes);
}

void set_colour_sent(bool sent) { colour_sent = sent ? 1 : 0; }

void restore_console() {
  if (raw_active) {
    SetConsoleMode(in_handle, saved_in_mode);
    raw_active = 0;
  }
  if (out_mode_changed) {
    SetConsoleMode(out_handle, saved_out_mode);
    out_mode_changed = false;
  }
  if (saved_code_page != 0) {
    SetConsoleOutputCP(saved_code_page);
    saved_code_page = 0;
  }
}

int read_byte() {
  unsigned char c;
  DWORD n = 0;
  if (ReadFile(in_handle, &c, 1, &n, nullptr) && n == 1) return c;
  return -1;
}

void write_out(const std::string& bytes) { write_all(1, bytes); }

}  // namespace terminal
