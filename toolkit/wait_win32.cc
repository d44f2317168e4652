// One wait over the kinds of handle a session watches.  Sockets are tied
// to an event (WSAEventSelect) and waited on with the console and the
// events; pipes and serial ports have nothing to wait on, so they are
// looked at in short steps.  Invariant: readiness is always looked at
// before a wait, so an event reset by an earlier wake never hides input.

#include "toolkit/wait_win32.h"

#include <algorithm>

#include "base/clock.h"

namespace odk {
namespace {

// How often pipes and serial ports are looked at while nothing else wakes
// the wait.
constexpr DWORD kLookStepMs = 10;

struct TiedSocket {
  SOCKET s;
  WSAEVENT event;
};
std::vector<TiedSocket> g_tied;

WSAEVENT tie(SOCKET s) {
  for (const TiedSocket& t : g_tied) {
    if (t.s == s) return t.event;
  }
  WSAEVENT e = WSACreateEvent();
  if (e == WSA_INVALID_EVENT) return nullptr;
  if (WSAEventSelect(s, e, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
    WSACloseEvent(e);
    return nullptr;
  }
  g_tied.push_back({s, e});
  return e;
}

SOCKET socket_of(int fd) { return reinterpret_cast<SOCKET>(handle_of(fd)); }

bool socket_ready(SOCKET s, bool for_write) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  fd_set broken;
  FD_ZERO(&broken);
  FD_SET(s, &broken);
  timeval none{0, 0};
  int r = for_write ? select(0, nullptr, &set, &broken, &none)
                    : select(0, &set, nullptr, &broken, &none);
  return r != 0;  // ready, broken, or the socket itself failed
}

enum class Kind { kNone, kSocket, kPipe, kConsole, kSerial, kAlwaysReady, kWaitable };

Kind kind_of(int fd) {
  if (fd < 0) return Kind::kNone;
  if (is_socket_handle(fd)) return Kind::kSocket;
  HANDLE h = handle_of(fd);
  switch (GetFileType(h)) {
    case FILE_TYPE_PIPE: return Kind::kPipe;
    case FILE_TYPE_DISK: return Kind::kAlwaysReady;
    case FILE_TYPE_CHAR: {
      DWORD mode;
      return GetConsoleMode(h, &mode) ? Kind::kConsole : Kind::kSerial;
    }
    default: return Kind::kWaitable;
  }
}

bool ready_now(int fd, Kind kind) {
  HANDLE h = handle_of(fd);
  switch (kind) {
    case Kind::kNone: return false;
    case Kind::kSocket: return socket_ready(socket_of(fd), false);
    case Kind::kPipe: {
      DWORD avail = 0;
      if (!PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr)) return true;  // broken
      return avail > 0;
    }
    case Kind::kSerial: {
      COMSTAT st{};
      DWORD errors = 0;
      if (!ClearCommError(h, &errors, &st)) return true;
      return st.cbInQue > 0;
    }
    case Kind::kAlwaysReady: return true;
    case Kind::kConsole:
    case Kind::kWaitable: return WaitForSingleObject(h, 0) != WAIT_TIMEOUT;
  }
  return false;
}

}  // namespace

HANDLE stop_event() {
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

bool wait_handles(const std::vector<int>& fds, int ms, std::vector<bool>* ready) {
  std::vector<Kind> kinds;
  for (int fd : fds) kinds.push_back(kind_of(fd));
  long long deadline = ms < 0 ? -1 : monotonic_ms() + ms;
  for (;;) {
    if (WaitForSingleObject(stop_event(), 0) == WAIT_OBJECT_0) return false;
    bool any = false;
    ready->assign(fds.size(), false);
    for (std::size_t i = 0; i < fds.size(); ++i) {
      (*ready)[i] = ready_now(fds[i], kinds[i]);
      any = any || (*ready)[i];
    }
    if (any) return true;
    long long left = deadline < 0 ? INFINITE : deadline - monotonic_ms();
    if (left <= 0) return false;
    std::vector<HANDLE> events{stop_event()};
    std::vector<SOCKET> sockets;  // beside their events, after the stop event
    bool look_again = false;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (kinds[i] == Kind::kSocket) {
        WSAEVENT e = tie(socket_of(fds[i]));
        if (e == nullptr) {
          look_again = true;
          continue;
        }
        events.push_back(e);
        sockets.push_back(socket_of(fds[i]));
      } else if (kinds[i] == Kind::kConsole || kinds[i] == Kind::kWaitable) {
        events.push_back(handle_of(fds[i]));
      } else if (kinds[i] == Kind::kPipe || kinds[i] == Kind::kSerial) {
        look_again = true;
      }
    }
    DWORD step = static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
    if (look_again) step = std::min(step, kLookStepMs);
    DWORD r = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, step);
    if (r == WAIT_OBJECT_0) return false;
    std::size_t woke = r - WAIT_OBJECT_0;
    if (woke >= 1 && woke <= sockets.size()) {
      // Clears the socket's event; what it said is looked at again above.
      WSANETWORKEVENTS seen;
      WSAEnumNetworkEvents(sockets[woke - 1], events[woke], &seen);
    }
    if (r == WAIT_FAILED) Sleep(kLookStepMs);
  }
}

bool wait_socket_writable(int fd, int ms) {
  SOCKET s = socket_of(fd);
  long long deadline = ms < 0 ? -1 : monotonic_ms() + ms;
  for (;;) {
    if (WaitForSingleObject(stop_event(), 0) == WAIT_OBJECT_0) return false;
    if (socket_ready(s, true)) return true;
    long long left = deadline < 0 ? INFINITE : deadline - monotonic_ms();
    if (left <= 0) return false;
    WSAEVENT e = tie(s);
    HANDLE events[2] = {stop_event(), e};
    DWORD step = static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
    DWORD r = WaitForMultipleObjects(e != nullptr ? 2 : 1, events, FALSE,
                                     e != nullptr ? step : std::min(step, kLookStepMs));
    if (r == WAIT_OBJECT_0) return false;
    if (r == WAIT_OBJECT_0 + 1) {
      WSANETWORKEVENTS seen;
      WSAEnumNetworkEvents(s, e, &seen);
    }
  }
}

void let_socket_go(int fd) {
  SOCKET s = socket_of(fd);
  for (auto it = g_tied.begin(); it != g_tied.end(); ++it) {
    if (it->s != s) continue;
    WSAEventSelect(s, nullptr, 0);
    u_long blocking = 0;
    ioctlsocket(s, FIONBIO, &blocking);
    WSACloseEvent(it->event);
    g_tied.erase(it);
    return;
  }
}

}  // namespace odk
