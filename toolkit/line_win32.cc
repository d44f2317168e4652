// Lines on Windows handles: Winsock sockets (inherited from the BBS or
// connected to its local port), standard input and output (pipes, files or
// the console), COM ports and the local console.

#include <cstring>
#include <string>

#include "toolkit/console_keys_win32.h"
#include "toolkit/line.h"
#include "toolkit/wait_win32.h"

namespace odk {
namespace {

// The console's modes and code pages as the door found them.  They belong
// to the console, which the sysop's own command prompt shares, so they are
// put back on every way out (kept where the crash handler reaches them).
struct SavedConsole {
  bool saved = false;
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  DWORD in_mode = 0;
  DWORD out_mode = 0;
  bool have_out_mode = false;
  UINT in_page = 0;
  UINT out_page = 0;
};
SavedConsole g_console;

// A COM port's settings as found: the BBS shares the port.
struct SavedPort {
  bool saved = false;
  HANDLE port = INVALID_HANDLE_VALUE;
  DCB dcb;
  COMMTIMEOUTS timeouts;
};
SavedPort g_port;

bool is_console(HANDLE h) {
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

void restore_console() {
  if (!g_console.saved) return;
  SetConsoleMode(g_console.in, g_console.in_mode);
  if (g_console.have_out_mode) SetConsoleMode(g_console.out, g_console.out_mode);
  if (g_console.in_page != 0) SetConsoleCP(g_console.in_page);
  if (g_console.out_page != 0) SetConsoleOutputCP(g_console.out_page);
}

void restore_port() {
  if (!g_port.saved) return;
  SetCommState(g_port.port, &g_port.dcb);
  SetCommTimeouts(g_port.port, &g_port.timeouts);
}

// Raw keys: no line editing, no echo, Ctrl-C a key (byte 3) rather than a
// stop; cursor keys as escape sequences where the console makes them.
// Output: escape sequences shown, not printed, where the console can.
void make_console_raw(HANDLE in, HANDLE out) {
  if (!g_console.saved) {
    if (!GetConsoleMode(in, &g_console.in_mode)) return;
    g_console.in = in;
    g_console.out = out;
    g_console.have_out_mode = GetConsoleMode(out, &g_console.out_mode) != 0;
    g_console.in_page = GetConsoleCP();
    g_console.out_page = GetConsoleOutputCP();
    g_console.saved = true;
  }
  DWORD raw = g_console.in_mode &
              ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  if (!SetConsoleMode(in, raw | ENABLE_VIRTUAL_TERMINAL_INPUT)) SetConsoleMode(in, raw);
  if (g_console.have_out_mode) {
    DWORD shown = g_console.out_mode | ENABLE_PROCESSED_OUTPUT;
    if (!SetConsoleMode(out, shown | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      SetConsoleMode(out, shown);
    }
  }
}

// A line over Winsock's calls only (recv, send, shutdown, closesocket):
// an inherited socket is no file handle the CRT knows.
class SocketLine : public Line {
 public:
  explicit SocketLine(int fd) : fd_(fd), s_(reinterpret_cast<SOCKET>(handle_of(fd))) {}
  ~SocketLine() override {
    if (fd_ >= 0) let_socket_go(fd_);
  }

  int read(unsigned char* buffer, std::size_t n, int timeout_ms) override {
    if (fd_ < 0) return -1;
    std::vector<bool> ready;
    if (!wait_handles({fd_}, timeout_ms, &ready)) return 0;
    int got = recv(s_, reinterpret_cast<char*>(buffer), static_cast<int>(n), 0);
    if (got > 0) return got;
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return 0;
    return -1;  // closed by the far end, reset, aborted: the carrier is gone
  }

  bool write(const unsigned char* data, std::size_t n, int timeout_ms) override {
    if (fd_ < 0) return false;
    std::size_t done = 0;
    while (done < n) {
      std::size_t chunk = n - done;
      if (chunk > 4096) chunk = 4096;
      int w = send(s_, reinterpret_cast<const char*>(data + done), static_cast<int>(chunk), 0);
      if (w == SOCKET_ERROR) {
        if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
        // A line that takes nothing for the whole time-out is as good as gone.
        if (!wait_socket_writable(fd_, timeout_ms)) return false;
        continue;
      }
      done += static_cast<std::size_t>(w);
    }
    return true;
  }

  void hang_up() override {
    if (fd_ < 0) return;
    let_socket_go(fd_);
    shutdown(s_, SD_BOTH);
    closesocket(s_);
    fd_ = -1;
  }

  void release() override {
    if (fd_ < 0) return;
    // Our reference only: the BBS keeps the connection and the caller.
    let_socket_go(fd_);
    closesocket(s_);
    fd_ = -1;
  }

  int in_fd() const override { return fd_; }
  int out_fd() const override { return fd_; }

 private:
  int fd_;
  SOCKET s_;
};

// A line over two handles: standard input and output (pipes, files, the
// console), or one COM port for both.
class HandleLine : public Line {
 public:
  HandleLine(OdLineKind kind, int in, int out) : kind_(kind), in_(in), out_(out) {
    in_console_ = is_console(handle_of(in_));
    out_console_ = is_console(handle_of(out_));
  }
  ~HandleLine() override { restore_terminal(); }

  // A COM port: set to 8 bits, no parity, no flow control, at the drop
  // file's speed when that is a standard one; carrier is watched when it
  // is up as the session starts.
  void set_serial(long baud) {
    HANDLE h = handle_of(in_);
    if (!g_port.saved) {
      g_port.dcb.DCBlength = sizeof g_port.dcb;
      g_port.saved = GetCommState(h, &g_port.dcb) && GetCommTimeouts(h, &g_port.timeouts);
      g_port.port = h;
    }
    make_raw();
    if (baud == 300 || baud == 1200 || baud == 2400 || baud == 4800 || baud == 9600 ||
        baud == 19200 || baud == 38400 || baud == 57600 || baud == 115200 || baud == 230400) {
      DCB dcb;
      dcb.DCBlength = sizeof dcb;
      if (GetCommState(h, &dcb)) {
        dcb.BaudRate = static_cast<DWORD>(baud);
        SetCommState(h, &dcb);
      }
    }
    DWORD status = 0;
    watch_carrier_ = GetCommModemStatus(h, &status) && (status & MS_RLSD_ON) != 0;
  }

  void make_raw_now() { make_raw(); }

  int read(unsigned char* buffer, std::size_t n, int timeout_ms) override {
    if (in_ < 0 || carrier_lost()) return -1;
    HANDLE h = handle_of(in_);
    if (in_console_ && !pending_.empty()) return read_console(h, buffer, n);
    std::vector<bool> ready;
    if (!wait_handles({in_}, timeout_ms, &ready)) return 0;
    if (in_console_) return read_console(h, buffer, n);
    DWORD want = static_cast<DWORD>(n);
    if (GetFileType(h) == FILE_TYPE_PIPE) {
      DWORD avail = 0;
      if (!PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr)) return -1;
      if (avail == 0) return 0;
      if (avail < want) want = avail;
    }
    DWORD got = 0;
    if (!ReadFile(h, buffer, want, &got, nullptr)) return -1;  // broken pipe, port gone
    if (got == 0) return kind_ == kLineSerial ? 0 : -1;       // end of file
    return static_cast<int>(got);
  }

  bool write(const unsigned char* data, std::size_t n, int timeout_ms) override {
    if (out_ < 0 || carrier_lost()) return false;
    HANDLE h = handle_of(out_);
    if (out_console_) {
      // The console shows the bytes in the code page the session speaks.
      UINT page = od_control.utf8 ? CP_UTF8 : 437;
      if (GetConsoleOutputCP() != page) SetConsoleOutputCP(page);
    }
    if (kind_ == kLineSerial) {
      COMMTIMEOUTS t = serial_timeouts();
      t.WriteTotalTimeoutConstant = timeout_ms < 0 ? 0 : static_cast<DWORD>(timeout_ms);
      SetCommTimeouts(h, &t);
    }
    std::size_t done = 0;
    while (done < n) {
      DWORD chunk = static_cast<DWORD>(n - done > 4096 ? 4096 : n - done);
      DWORD w = 0;
      if (!WriteFile(h, data + done, chunk, &w, nullptr) || w == 0) return false;
      done += w;
    }
    return true;
  }

  void hang_up() override {
    restore_terminal();
    if (kind_ == kLineSerial && in_ >= 0) {
      // Lowering DTR makes the modem hang up.
      HANDLE h = handle_of(in_);
      EscapeCommFunction(h, CLRDTR);
      Sleep(kDtrDropMs);
    }
    close_all();
  }

  void release() override {
    restore_terminal();
    close_all();
  }

  void drain(int timeout_ms, int settle_ms) override {
    if (out_ < 0) return;
    HANDLE h = handle_of(out_);
    if (kind_ == kLineSerial) {
      if (!carrier_lost()) FlushFileBuffers(h);
      return;
    }
    // A pipe's reader cannot be watched from the writing end: give it the
    // settle time to take the last screen.
    if (GetFileType(h) == FILE_TYPE_PIPE && settle_ms > 0) Sleep(static_cast<DWORD>(settle_ms));
  }

  int in_fd() const override { return in_; }
  int out_fd() const override { return out_; }

  void restore_terminal() override {
    if (!raw_) return;
    restore_console();
    restore_port();
  }

  void make_raw() override {
    if (in_console_) make_console_raw(handle_of(in_), handle_of(out_));
    if (kind_ == kLineSerial && in_ >= 0) {
      HANDLE h = handle_of(in_);
      DCB dcb;
      dcb.DCBlength = sizeof dcb;
      if (GetCommState(h, &dcb)) {
        dcb.fBinary = TRUE;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;  // XON/XOFF would eat bytes 0x11 and 0x13 of a transfer
        dcb.fInX = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        SetCommState(h, &dcb);
      }
      COMMTIMEOUTS t = serial_timeouts();
      SetCommTimeouts(h, &t);
    }
    raw_ = true;
  }

 private:
  static constexpr DWORD kDtrDropMs = 500;

  // Reads return at once with what has come; the waits are ours.
  static COMMTIMEOUTS serial_timeouts() {
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;
    return t;
  }

  bool carrier_lost() const {
    if (!watch_carrier_ || in_ < 0) return false;
    DWORD status = 0;
    return GetCommModemStatus(handle_of(in_), &status) && (status & MS_RLSD_ON) == 0;
  }

  int read_console(HANDLE h, unsigned char* buffer, std::size_t n) {
    if (pending_.empty() && !keys_.take(h, od_control.utf8 != 0, &pending_)) return -1;
    std::size_t k = pending_.size() < n ? pending_.size() : n;
    std::memcpy(buffer, pending_.data(), k);
    pending_.erase(0, k);
    return static_cast<int>(k);
  }

  void close_all() {
    if (in_ >= 0) CloseHandle(handle_of(in_));
    if (out_ >= 0 && out_ != in_) CloseHandle(handle_of(out_));
    in_ = out_ = -1;
  }

  OdLineKind kind_;
  int in_;
  int out_;
  bool in_console_ = false;
  bool out_console_ = false;
  bool raw_ = false;
  bool watch_carrier_ = false;
  ConsoleKeys keys_;
  std::string pending_;  // key bytes read from the console, not yet taken
};

// The name Windows opens a COM port by: "COM12" as "\\.\COM12".
std::wstring port_name(const std::string& device) {
  bool com = device.size() > 3 && (device[0] == 'C' || device[0] == 'c') &&
             (device[1] == 'O' || device[1] == 'o') && (device[2] == 'M' || device[2] == 'm');
  return widen(com ? "\\\\.\\" + device : device);
}

}  // namespace

bool fd_is_socket(int fd) { return is_socket_handle(fd); }

bool fd_is_terminal(int fd) {
  if (fd < 0) return false;
  HANDLE h = handle_of(fd);
  if (h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_CHAR) return false;
  // The console, or a serial port (which has a comm state); not NUL.
  DCB dcb;
  dcb.DCBlength = sizeof dcb;
  return is_console(h) || GetCommState(h, &dcb) != 0;
}

bool fd_same_file(int a, int b) {
  if (a < 0 || b < 0) return false;
  HANDLE ha = handle_of(a);
  HANDLE hb = handle_of(b);
  if (ha == nullptr || ha == INVALID_HANDLE_VALUE || hb == nullptr || hb == INVALID_HANDLE_VALUE) {
    return false;
  }
  if (ha == hb) return true;
  if (is_console(ha) && is_console(hb)) return true;  // one console holds them both
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!GetFileInformationByHandle(ha, &ia) || !GetFileInformationByHandle(hb, &ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

void restore_terminals_from_signal() {
  restore_console();
  restore_port();
}

std::unique_ptr<Line> open_line(const LineChoice& choice, std::string* error) {
  switch (choice.kind) {
    case kLineSocket: {
      if (!start_winsock()) {
        *error = "cannot start Winsock: " + error_text(static_cast<unsigned long>(WSAGetLastError()));
        return nullptr;
      }
      int fd = choice.fd;
      if (choice.connect_port > 0) {
        // Not inherited by anything the door starts, unless handed over.
        SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                              WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
        if (s == INVALID_SOCKET) {
          s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);  // before Windows 7 SP1
          if (s != INVALID_SOCKET) SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<u_short>(choice.connect_port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (s == INVALID_SOCKET ||
            connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == SOCKET_ERROR) {
          *error = "cannot connect to local port " + std::to_string(choice.connect_port) + ": " +
                   error_text(static_cast<unsigned long>(WSAGetLastError()));
          if (s != INVALID_SOCKET) closesocket(s);
          return nullptr;
        }
        fd = fd_of(reinterpret_cast<HANDLE>(s));
      } else if (!fd_is_socket(fd)) {
        *error = "handle " + std::to_string(fd) + " is not an open socket: " +
                 error_text(static_cast<unsigned long>(WSAGetLastError()));
        return nullptr;
      }
      return std::make_unique<SocketLine>(fd);
    }
    case kLineSerial: {
      int fd = choice.fd;
      bool own = !choice.device.empty();
      if (own) {
        HANDLE h = CreateFileW(port_name(choice.device).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
          *error = "cannot open serial line " + choice.device + ": " + error_text(GetLastError());
          return nullptr;
        }
        fd = fd_of(h);
        if (!fd_is_terminal(fd)) {
          *error = choice.device + " is not a serial line";
          CloseHandle(h);
          return nullptr;
        }
      } else if (!fd_is_terminal(fd)) {
        *error = "handle " + std::to_string(fd) + " is not a serial line";
        return nullptr;
      }
      auto line = std::make_unique<HandleLine>(kLineSerial, fd, fd);
      line->set_serial(choice.baud);
      return line;
    }
    case kLineLocal:
    case kLineStdio:
    default: {
      HANDLE in = handle_of(0);
      HANDLE out = handle_of(1);
      if (in == nullptr || in == INVALID_HANDLE_VALUE || out == nullptr ||
          out == INVALID_HANDLE_VALUE) {
        *error = "standard input or output is not open";
        return nullptr;
      }
      auto line = std::make_unique<HandleLine>(choice.kind, 0, 1);
      line->make_raw_now();
      return line;
    }
  }
}

}  // namespace odk
