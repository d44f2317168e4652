// The sysop's console client on Windows: the console made raw with
// escape sequences shown, the session's pipe, and the console's control
// events in place of signals.

#include <string>
#include <vector>

#include "base/locale.h"
#include "toolkit/console_keys_win32.h"
#include "toolkit/wait_win32.h"
#include "toolkit/watch_platform.h"

namespace odk {
namespace {

volatile LONG g_stop = 0;

BOOL WINAPI on_control(DWORD event) {
  InterlockedExchange(&g_stop, 1);
  SetEvent(stop_event());
  // A closing window ends the process when this returns: the terminal's
  // modes are put back first.
  if (event == CTRL_CLOSE_EVENT) Sleep(500);
  return TRUE;
}

HANDLE keys_in() { return handle_of(0); }

bool keys_are_console() {
  DWORD mode;
  return GetConsoleMode(keys_in(), &mode) != 0;
}

// Keys read from the console but not yet taken.
std::string g_keys;
ConsoleKeys g_console_keys;

bool write_handle(HANDLE h, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD w = 0;
    DWORD chunk = static_cast<DWORD>(bytes.size() - done > 65536 ? 65536 : bytes.size() - done);
    if (!WriteFile(h, bytes.data() + done, chunk, &w, nullptr) || w == 0) return false;
    done += w;
  }
  return true;
}

}  // namespace

struct SysopTerminal::Saved {
  bool console = false;
  DWORD in_mode = 0;
  DWORD out_mode = 0;
  bool have_out_mode = false;
  UINT out_page = 0;
};

SysopTerminal::SysopTerminal() : saved_(new Saved) {
  HANDLE in = keys_in();
  HANDLE out = handle_of(1);
  saved_->console = GetConsoleMode(in, &saved_->in_mode) != 0;
  saved_->have_out_mode = GetConsoleMode(out, &saved_->out_mode) != 0;
  if (saved_->console) {
    DWORD raw = saved_->in_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                      ENABLE_PROCESSED_INPUT);
    if (!SetConsoleMode(in, raw | ENABLE_VIRTUAL_TERMINAL_INPUT)) SetConsoleMode(in, raw);
  }
  if (saved_->have_out_mode) {
    saved_->out_page = GetConsoleOutputCP();
    DWORD shown = saved_->out_mode | ENABLE_PROCESSED_OUTPUT;
    if (!SetConsoleMode(out, shown | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) SetConsoleMode(out, shown);
    // The mirror is CP437 unless the console speaks UTF-8.
    if (!locale_is_utf8()) SetConsoleOutputCP(437);
  }
}

SysopTerminal::~SysopTerminal() {
  if (saved_->console) SetConsoleMode(keys_in(), saved_->in_mode);
  if (saved_->have_out_mode) {
    SetConsoleMode(handle_of(1), saved_->out_mode);
    if (saved_->out_page != 0) SetConsoleOutputCP(saved_->out_page);
  }
}

void SysopTerminal::size(int* rows, int* cols) const {
  *rows = 25;
  *cols = 80;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(handle_of(1), &info)) {
    int r = info.srWindow.Bottom - info.srWindow.Top + 1;
    int c = info.srWindow.Right - info.srWindow.Left + 1;
    if (r > 0 && c > 0) {
      *rows = r;
      *cols = c;
    }
  }
}

bool write_terminal(const std::string& bytes) { return write_handle(handle_of(1), bytes); }

bool write_session(int fd, const std::string& bytes) { return write_handle(handle_of(fd), bytes); }

void close_session(int fd) { CloseHandle(handle_of(fd)); }

bool wait_for_session(int fd, int ms) {
  std::vector<bool> ready;
  return wait_handles({fd}, ms, &ready);
}

long read_session(int fd, char* buffer, std::size_t n) {
  HANDLE h = handle_of(fd);
  DWORD avail = 0;
  if (!PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr)) return -1;
  if (avail == 0) return 0;
  DWORD got = 0;
  if (!ReadFile(h, buffer, avail < n ? avail : static_cast<DWORD>(n), &got, nullptr)) return -1;
  return static_cast<long>(got);
}

int wait_session_or_keys(int fd, int ms, bool* session, bool* keys) {
  *session = *keys = false;
  long long deadline = GetTickCount64() + static_cast<unsigned long long>(ms < 0 ? 0 : ms);
  for (;;) {
    if (keys_are_console() && !g_console_keys.take(keys_in(), locale_is_utf8(), &g_keys)) {
      return -1;
    }
    if (!g_keys.empty()) *keys = true;
    std::vector<bool> ready;
    int left = static_cast<int>(deadline - GetTickCount64());
    if (*keys) left = 0;
    if (left < 0) left = 0;
    if (wait_handles({fd, 0}, left, &ready)) {
      *session = ready[0];
      // The console is signalled by any record; only keys count.
      if (!keys_are_console()) *keys = *keys || ready[1];
    }
    if (*session || *keys) return 1;
    if (watch_stop_requested() || GetTickCount64() >= static_cast<unsigned long long>(deadline)) {
      return 0;
    }
  }
}

long read_keys(char* buffer, std::size_t n) {
  if (!keys_are_console()) {
    DWORD got = 0;
    if (!ReadFile(keys_in(), buffer, static_cast<DWORD>(n), &got, nullptr)) return -1;
    return static_cast<long>(got);
  }
  std::size_t k = g_keys.size() < n ? g_keys.size() : n;
  g_keys.copy(buffer, k);
  g_keys.erase(0, k);
  return static_cast<long>(k);
}

bool name_missing(const std::string& path) {
  if (GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD e = GetLastError();
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

void catch_watch_stop_signals() { SetConsoleCtrlHandler(on_control, TRUE); }

bool watch_stop_requested() { return g_stop != 0; }

}  // namespace odk
