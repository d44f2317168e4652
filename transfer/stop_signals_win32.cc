// Windows sends a console program no signals: Ctrl-C, Ctrl-Break and the
// closing of its console window come to a handler on a thread of their
// own, which sets the flag and the event the loops wait on.  The door
// ends a child it must stop outright, so nothing else asks dsz to stop.

#include <winsock2.h>
#include <windows.h>

#include <csignal>

#include "transfer/stop_signals.h"
#include "transfer/system_win32.h"

namespace dsz {
namespace {

volatile LONG g_stop_signal = 0;
HANDLE g_wake = nullptr;

// The signal number a POSIX system gives for the same event.
LONG signal_of(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return SIGTERM;
    default: return 1;  // the console closed: the caller's session is gone
  }
}

BOOL WINAPI on_console_event(DWORD event) {
  InterlockedCompareExchange(&g_stop_signal, signal_of(event), 0);
  SetEvent(g_wake);
  return TRUE;
}

}  // namespace

bool install_stop_signals() {
  g_wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (g_wake == nullptr) return false;
  // A console that is not there (dsz started without one) sends nothing.
  SetConsoleCtrlHandler(on_console_event, TRUE);
  return true;
}

int stop_signal() { return static_cast<int>(g_stop_signal); }

int signal_wake_fd() { return fd_of(g_wake); }

void clear_signal_wake() {
  if (g_wake != nullptr && g_stop_signal == 0) ResetEvent(g_wake);
}

void reset_signals_in_child() {}

}  // namespace dsz
