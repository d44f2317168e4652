// The session's stop requests, waits, wall clock and log append on
// Windows.  There are no signals: the console's control handler stands in
// for them, noting the request and setting the stop event that cuts every
// wait short.

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/line.h"
#include "toolkit/session_platform.h"
#include "toolkit/wait_win32.h"

namespace odk {
namespace {

volatile LONG g_hangup = 0;
volatile LONG g_shutdown = 0;
volatile LONG g_main_done = 0;

// How long a closing console window waits for the session to end in
// order; the system allows a few seconds in all.
constexpr int kCloseGraceMs = 3000;

BOOL WINAPI on_control(DWORD event) {
  switch (event) {
    case CTRL_CLOSE_EVENT:
      // The console window is going, and with it a local caller: a hang-up.
      InterlockedExchange(&g_hangup, 1);
      SetEvent(stop_event());
      // The process ends when this returns: give the session the time to
      // end in order first.
      for (int waited = 0; waited < kCloseGraceMs && g_main_done == 0; waited += 50) Sleep(50);
      return TRUE;
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      InterlockedExchange(&g_shutdown, 1);
      SetEvent(stop_event());
      return TRUE;
    default:
      return FALSE;
  }
}

LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
  // A crash must not leave the sysop's console in raw mode.
  restore_terminals_from_signal();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void install_session_signals() {
  SetConsoleCtrlHandler(on_control, TRUE);
  SetUnhandledExceptionFilter(on_crash);
  std::atexit([] { InterlockedExchange(&g_main_done, 1); });
}

bool hangup_signal_noted() { return g_hangup != 0; }
bool shutdown_signal_noted() { return g_shutdown != 0; }

bool wait_for_input(const std::vector<int>& fds, int ms, std::vector<bool>* ready) {
  return wait_handles(fds, ms, ready);
}

bool local_console_shows_ansi() {
  // A terminal that names itself "dumb" shows codes as text; otherwise the
  // console shows them where it took virtual-terminal output (Windows 10
  // and later; the line asked for it when it opened the console).
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  DWORD mode = 0;
  return GetConsoleMode(handle_of(1), &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::string local_time_stamp() {
  time_t t = time(nullptr);
  struct tm tm;
  localtime_s(&tm, &t);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  return stamp;
}

void append_to_log(const char* path, const std::string& line) {
  // Append-only access puts each write at the end, whoever else writes.
  HANDLE h = CreateFileW(widen(path).c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(h);
}

}  // namespace odk
