// The consoles' connections on Windows: named pipes open to this user
// only, local callers only.  Each session's pipe is named after its file
// in the consoles' directory, which is what a console looks for; the file
// itself holds nothing.
//
// The session's side is overlapped: the listener is the event of a
// pending connect (so the session's waits see a console arrive), and a
// console's bytes leave through one write in flight at a time, whose
// buffer is ours until it completes.  The console's side is plain.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/console_protocol.h"
#include "toolkit/console_socket.h"
#include "toolkit/handles_win32.h"

#include <sddl.h>  // after windows.h, which it needs

namespace odk {
namespace {

constexpr DWORD kPipeBuffer = 64 * 1024;

// The pipe a console file names.
std::wstring pipe_name(const std::string& path) {
  std::wstring wide = widen(path);
  wchar_t full[32768];
  DWORD n = GetFullPathNameW(wide.c_str(), 32768, full, nullptr);
  std::wstring name = n > 0 && n < 32768 ? std::wstring(full, n) : wide;
  for (wchar_t& c : name) {
    if (c == L'\\') c = L'/';
    else if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');  // names are case-blind
  }
  if (name.size() > 200) name = name.substr(name.size() - 200);
  return L"\\\\.\\pipe\\vornix-console-" + name;
}

// The user `token` belongs to, as a SID in text ("S-1-5-21-..."), or "".
std::wstring user_of_token(HANDLE token) {
  std::wstring text;
  unsigned char buf[256];
  DWORD len = 0;
  if (GetTokenInformation(token, TokenUser, buf, sizeof buf, &len)) {
    wchar_t* s = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf)->User.Sid, &s)) {
      text = s;
      LocalFree(s);
    }
  }
  return text;
}

// The user the process `process` runs as ("" when it cannot be told).
std::wstring user_of_process(HANDLE process) {
  HANDLE token;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return std::wstring();
  std::wstring sid = user_of_token(token);
  CloseHandle(token);
  return sid;
}

std::wstring own_sid() {
  static const std::wstring sid = user_of_process(GetCurrentProcess());
  return sid;
}

std::wstring sid_of_process(ULONG pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return std::wstring();
  std::wstring sid = user_of_process(process);
  CloseHandle(process);
  return sid;
}

// What is_own_user takes for "the same user as this process", and for
// "another one, or unknown".
constexpr long kOwnUser = 0;
constexpr long kOtherUser = -1;

long user_of(ULONG pid) {
  std::wstring sid = sid_of_process(pid);
  return !sid.empty() && sid == own_sid() ? kOwnUser : kOtherUser;
}

// One instance of the session's pipe, waiting for a console.
struct Listening {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  OVERLAPPED connect{};
  bool connected = false;  // the console came before the wait began
};

// The session's side of one console.
struct Attached {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  OVERLAPPED write{};
  bool writing = false;
  std::string in_flight;  // the bytes of the write under way
  bool broken = false;
};

struct Pipes {
  std::wstring name;
  SECURITY_ATTRIBUTES security{};
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  Listening listening;
  HANDLE listen_event = nullptr;
  std::vector<std::unique_ptr<Attached>> attached;
};

Pipes& P() {
  static Pipes p;
  return p;
}

Attached* attached_of(int fd) {
  for (auto& a : P().attached) {
    if (fd_of(a->pipe) == fd) return a.get();
  }
  return nullptr;
}

// Opens a new instance of the session's pipe and starts waiting for a
// console on it.
bool listen_again(bool first) {
  Pipes& p = P();
  DWORD open = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED |
               (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  HANDLE pipe = CreateNamedPipeW(p.name.c_str(), open,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT |
                                     PIPE_REJECT_REMOTE_CLIENTS,
                                 PIPE_UNLIMITED_INSTANCES, kPipeBuffer, kPipeBuffer, 0,
                                 &p.security);
  if (pipe == INVALID_HANDLE_VALUE) return false;
  p.listening = Listening();
  p.listening.pipe = pipe;
  ResetEvent(p.listen_event);
  p.listening.connect.hEvent = p.listen_event;
  if (!ConnectNamedPipe(pipe, &p.listening.connect)) {
    DWORD e = GetLastError();
    if (e == ERROR_PIPE_CONNECTED) {
      p.listening.connected = true;
      SetEvent(p.listen_event);
    } else if (e != ERROR_IO_PENDING) {
      CloseHandle(pipe);
      p.listening.pipe = INVALID_HANDLE_VALUE;
      return false;
    }
  }
  return true;
}

// Whether a session is listening on the pipe that `path` names.
bool pipe_is_live(const std::string& path) {
  if (WaitNamedPipeW(pipe_name(path).c_str(), 1)) return true;
  return GetLastError() == ERROR_SEM_TIMEOUT;  // there, every instance busy
}

bool file_id(const std::string& path, unsigned long long* id) {
  HANDLE h = CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (ok) *id = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return ok;
}

// Takes the pipe's name for the session: true when the first instance of
// it is ours.
bool claim(const std::string& path) {
  Pipes& p = P();
  p.name = pipe_name(path);
  return listen_again(true);
}

}  // namespace

int connect_to_session(const std::string& path, std::string* error) {
  HANDLE h = CreateFileW(pipe_name(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY &&
      WaitNamedPipeW(pipe_name(path).c_str(), 2000)) {
    h = CreateFileW(pipe_name(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    *error = path + ": " + (e == ERROR_FILE_NOT_FOUND ? "no session listens there" : error_text(e));
    return -1;
  }
  ULONG server = 0;
  if (!GetNamedPipeServerProcessId(h, &server) || user_of(server) != kOwnUser) {
    *error = path + ": the session there runs as another user";
    CloseHandle(h);
    return -1;
  }
  return fd_of(h);
}

void sweep_stale_console_sockets(const std::string& dir) {
  std::string pattern = dir + "\\node*.sock";
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(widen(pattern).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  FILETIME now_ft;
  GetSystemTimeAsFileTime(&now_ft);
  ULARGE_INTEGER now{{now_ft.dwLowDateTime, now_ft.dwHighDateTime}};
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    ULARGE_INTEGER made{{found.ftLastWriteTime.dwLowDateTime, found.ftLastWriteTime.dwHighDateTime}};
    // A file only just made may belong to a session about to listen.
    if (now.QuadPart - made.QuadPart < 10ULL * 10000000ULL) continue;
    std::string path = dir + "\\" + narrow(found.cFileName);
    if (!pipe_is_live(path)) DeleteFileW(widen(path).c_str());
  } while (FindNextFileW(h, &found));
  FindClose(h);
}

bool listen_for_consoles(const std::string& dir, int node, ConsoleListener* listener,
                         std::string* error) {
  Pipes& p = P();
  if (p.descriptor == nullptr) {
    // This user has the pipe; nobody else may open it at all.
    std::wstring sddl = L"D:P(A;;GA;;;" + own_sid() + L")";
    if (own_sid().empty() ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &p.descriptor, nullptr)) {
      *error = "cannot make the console pipe's rights: " + error_text(GetLastError());
      return false;
    }
    p.security.nLength = sizeof p.security;
    p.security.lpSecurityDescriptor = p.descriptor;
    p.security.bInheritHandle = FALSE;
  }
  if (p.listen_event == nullptr) p.listen_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::string path = console::socket_path(dir, node);
  if (!claim(path)) {
    path = console::socket_path(dir, node, own_process_id());
    if (!claim(path)) {
      *error = "cannot listen on " + path + ": " + error_text(GetLastError());
      return false;
    }
  }
  // The file by which consoles find the session.
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = "cannot create " + path + ": " + error_text(GetLastError());
    CloseHandle(p.listening.pipe);
    p.listening.pipe = INVALID_HANDLE_VALUE;
    return false;
  }
  CloseHandle(file);
  listener->fd = fd_of(p.listen_event);
  listener->path = path;
  file_id(path, &listener->file_id);
  return true;
}

void stop_listening(const ConsoleListener& listener) {
  Pipes& p = P();
  if (p.listening.pipe != INVALID_HANDLE_VALUE) {
    CancelIoEx(p.listening.pipe, &p.listening.connect);
    DWORD ignored;
    GetOverlappedResult(p.listening.pipe, &p.listening.connect, &ignored, TRUE);
    CloseHandle(p.listening.pipe);
    p.listening.pipe = INVALID_HANDLE_VALUE;
  }
  unsigned long long id = 0;
  if (file_id(listener.path, &id) && id == listener.file_id) DeleteFileW(widen(listener.path).c_str());
}

int accept_console(int listen_fd, long* uid) {
  Pipes& p = P();
  if (p.listening.pipe == INVALID_HANDLE_VALUE || fd_of(p.listen_event) != listen_fd) return -1;
  if (!p.listening.connected) {
    DWORD ignored;
    if (!GetOverlappedResult(p.listening.pipe, &p.listening.connect, &ignored, FALSE)) {
      DWORD e = GetLastError();
      if (e == ERROR_IO_INCOMPLETE) return -1;  // none waits
      if (e != ERROR_PIPE_CONNECTED) {
        // A console that came and went: wait for the next.
        CloseHandle(p.listening.pipe);
        p.listening.pipe = INVALID_HANDLE_VALUE;
        listen_again(false);
        return -1;
      }
    }
  }
  auto a = std::make_unique<Attached>();
  a->pipe = p.listening.pipe;
  a->write.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  ULONG client = 0;
  *uid = GetNamedPipeClientProcessId(a->pipe, &client) ? user_of(client) : kOtherUser;
  int fd = fd_of(a->pipe);
  p.attached.push_back(std::move(a));
  p.listening.pipe = INVALID_HANDLE_VALUE;
  listen_again(false);
  return fd;
}

bool is_own_user(long uid) { return uid == kOwnUser; }

int own_process_id() { return static_cast<int>(GetCurrentProcessId()); }

long send_without_waiting(int fd, const char* data, std::size_t n) {
  Attached* a = attached_of(fd);
  if (a == nullptr || a->broken) return -1;
  if (a->writing) {
    DWORD done = 0;
    if (!GetOverlappedResult(a->pipe, &a->write, &done, FALSE)) {
      if (GetLastError() == ERROR_IO_INCOMPLETE) return 0;  // still under way
      a->broken = true;
      return -1;
    }
    a->writing = false;
    if (done < a->in_flight.size()) {
      // The pipe closed part way: the console is gone.
      a->broken = true;
      return -1;
    }
  }
  std::size_t take = n < kPipeBuffer ? n : kPipeBuffer;
  a->in_flight.assign(data, take);
  ResetEvent(a->write.hEvent);
  if (!WriteFile(a->pipe, a->in_flight.data(), static_cast<DWORD>(take), nullptr, &a->write) &&
      GetLastError() != ERROR_IO_PENDING) {
    a->broken = true;
    return -1;
  }
  a->writing = true;
  return static_cast<long>(take);
}

long receive_without_waiting(int fd, char* buffer, std::size_t n) {
  HANDLE h = handle_of(fd);
  DWORD avail = 0;
  if (!PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr)) return -1;
  if (avail == 0) return 0;
  DWORD want = avail < n ? avail : static_cast<DWORD>(n);
  DWORD got = 0;
  Attached* a = attached_of(fd);
  if (a == nullptr) {
    if (!ReadFile(h, buffer, want, &got, nullptr)) return -1;
    return static_cast<long>(got);
  }
  // What the peek saw is there: the read completes at once.
  OVERLAPPED read{};
  read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool ok = ReadFile(h, buffer, want, nullptr, &read) || GetLastError() == ERROR_IO_PENDING;
  ok = ok && GetOverlappedResult(h, &read, &got, TRUE);
  CloseHandle(read.hEvent);
  return ok ? static_cast<long>(got) : -1;
}

bool wait_writable(int fd, int ms) {
  Attached* a = attached_of(fd);
  if (a == nullptr || a->broken) return false;
  if (!a->writing) return true;
  return WaitForSingleObject(a->write.hEvent, ms < 0 ? INFINITE : static_cast<DWORD>(ms)) ==
         WAIT_OBJECT_0;
}

void close_console_socket(int fd) {
  Pipes& p = P();
  for (auto it = p.attached.begin(); it != p.attached.end(); ++it) {
    Attached* a = it->get();
    if (fd_of(a->pipe) != fd) continue;
    if (a->writing) {
      // A short grace for what is under way, then it is given up.
      if (WaitForSingleObject(a->write.hEvent, 100) != WAIT_OBJECT_0) CancelIoEx(a->pipe, &a->write);
      DWORD ignored;
      GetOverlappedResult(a->pipe, &a->write, &ignored, TRUE);
    }
    CloseHandle(a->write.hEvent);
    CloseHandle(a->pipe);
    p.attached.erase(it);
    return;
  }
  CloseHandle(handle_of(fd));  // a console's own end
}

}  // namespace odk
