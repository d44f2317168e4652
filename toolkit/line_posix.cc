// Lines on POSIX descriptors: sockets, standard input and output, serial
// devices and the local console.

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "toolkit/line.h"
#include "toolkit/session_signals_posix.h"

namespace odk {

namespace {

// Terminals made raw, kept where a signal handler can reach them.
struct SavedTerminal {
  int fd = -1;
  termios saved;
};
SavedTerminal g_saved[2];

void save_and_make_raw(int fd, int slot, bool serial, long baud, bool watch_carrier = false) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return;
  if (g_saved[slot].fd < 0) {
    g_saved[slot].saved = t;
    g_saved[slot].fd = fd;
  }
  // No echo, no line editing, no signals from ^C, ^\ or ^Z, no CR/LF
  // translation, no flow control: binary uploads pass untouched.
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (serial) {
    // Carrier matters only on a line that reports it (see SerialCarrier).
    t.c_cflag |= CREAD | HUPCL;
    if (watch_carrier) t.c_cflag &= ~CLOCAL;
    else t.c_cflag |= CLOCAL;
    speed_t s = B0;
    switch (baud) {
      case 300: s = B300; break;
      case 1200: s = B1200; break;
      case 2400: s = B2400; break;
      case 4800: s = B4800; break;
      case 9600: s = B9600; break;
      case 19200: s = B19200; break;
      case 38400: s = B38400; break;
      case 57600: s = B57600; break;
      case 115200: s = B115200; break;
#ifdef B230400
      case 230400: s = B230400; break;
#endif
      default: s = B0;
    }
    if (s != B0) {
      cfsetispeed(&t, s);
      cfsetospeed(&t, s);
    }
  }
  tcsetattr(fd, TCSAFLUSH, &t);
}

void restore_slot(int slot) {
  if (g_saved[slot].fd >= 0) tcsetattr(g_saved[slot].fd, TCSADRAIN, &g_saved[slot].saved);
}


// The modem lines of a serial port.  A pty or a plain terminal has none;
// a 3-wire cable has them but never raises carrier.
enum CarrierState { kNoModemLines, kCarrierUp, kCarrierDown };

CarrierState carrier_state(int fd) {
  int bits = 0;
  if (ioctl(fd, TIOCMGET, &bits) != 0) return kNoModemLines;
  return (bits & TIOCM_CD) ? kCarrierUp : kCarrierDown;
}

// wait_for's answer when one of the session's signals came in.
constexpr int kInterrupted = -2;

// Waits for `events` on `fd`, the session's signals let in: the events
// seen, 0 on time-out, kInterrupted, or -1 on error.
int wait_for(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  timespec ts, *tsp = nullptr;
  if (timeout_ms >= 0) {
    ts.tv_sec = timeout_ms / 1000;
    ts.tv_nsec = (timeout_ms % 1000) * 1000000L;
    tsp = &ts;
  }
  int r = ppoll(&p, 1, tsp, session_wait_mask());
  if (r < 0) return errno == EINTR ? kInterrupted : -1;
  if (r == 0) return 0;
  return p.revents;
}

// A line over one descriptor for reading and one for writing (the same one
// for sockets and serial lines).
class FdLine : public Line {
 public:
  FdLine(OdLineKind kind, int in, int out)
      : kind_(kind), in_(in), out_(out) {
    is_socket_ = fd_is_socket(out_);
  }

  // A serial line: carrier is watched when the port reports it and it is
  // up as the session starts (a line wired without carrier, or a pty,
  // ends only by end of file or an error).  `own_device`: the toolkit
  // opened the device itself, so its last close is ours.
  void set_serial(bool own_device) {
    own_device_ = own_device;
    CarrierState c = carrier_state(out_);
    modem_lines_ = c != kNoModemLines;
    watch_carrier_ = c == kCarrierUp;
  }
  ~FdLine() override { restore_terminal(); }

  int read(unsigned char* buffer, std::size_t n, int timeout_ms) override {
    if (in_ < 0 || carrier_lost()) return -1;
    int ev = wait_for(in_, POLLIN, timeout_ms);
    if (ev == 0 || ev == kInterrupted) return 0;
    if (ev < 0) return -1;
    ssize_t got = ::read(in_, buffer, n);
    if (got > 0) return static_cast<int>(got);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    return -1;  // end of file, EIO from a closed pty, a reset socket
  }

  bool write(const unsigned char* data, std::size_t n, int timeout_ms) override {
    if (out_ < 0 || carrier_lost()) return false;
    std::size_t done = 0;
    while (done < n) {
      // A signal here is a hang-up or a shutdown: the session acts on it
      // as soon as the write gives up.  A line that takes nothing for the
      // whole time-out is as good as gone.
      int ev = wait_for(out_, POLLOUT, timeout_ms);
      if (ev <= 0 || (ev & (POLLERR | POLLNVAL))) return false;
      std::size_t chunk = n - done;
      if (chunk > 512) chunk = 512;
      ssize_t w = is_socket_ ? ::send(out_, data + done, chunk, MSG_DONTWAIT | MSG_NOSIGNAL)
                             : ::write(out_, data + done, chunk);
      if (w < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return false;  // EPIPE, ECONNRESET: the carrier is gone
      }
      done += static_cast<std::size_t>(w);
    }
    return true;
  }

  void hang_up() override {
    restore_terminal();
    if (kind_ == kLineSocket && out_ >= 0) {
      shutdown(out_, SHUT_RDWR);
    } else if (kind_ == kLineSerial && out_ >= 0) {
      // Lowering DTR makes the modem hang up: directly where the port has
      // modem lines, and by speed 0 (the POSIX way) everywhere.
      int dtr = TIOCM_DTR;
      if (modem_lines_) ioctl(out_, TIOCMBIC, &dtr);
      termios t;
      if (tcgetattr(out_, &t) == 0) {
        cfsetospeed(&t, B0);
        cfsetispeed(&t, B0);
        tcsetattr(out_, TCSANOW, &t);
      }
      if (modem_lines_) usleep(kDtrDropUs);  // long enough for any modem to see it
    }
    close_all();
  }

  void release() override {
    restore_terminal();
    if (kind_ == kLineSerial && own_device_ && out_ >= 0) {
      // Our close is the device's last: with HUPCL it would drop the
      // caller whom the BBS is to get back.
      termios t;
      if (tcgetattr(out_, &t) == 0 && (t.c_cflag & HUPCL)) {
        t.c_cflag &= ~HUPCL;
        tcsetattr(out_, TCSANOW, &t);
      }
    }
    close_all();
  }

  void drain(int timeout_ms, int settle_ms) override {
    if (out_ < 0) return;
    if (fd_is_terminal(out_)) {
      if (kind_ == kLineSerial) {
        if (!carrier_lost()) tcdrain(out_);
        return;
      }
      tcdrain(out_);
      if (settle_ms > 0) usleep(static_cast<useconds_t>(settle_ms) * 1000);
    } else {
      // SIOCOUTQ on a socket, FIONREAD on a pipe: what the reader has not
      // yet taken.
      unsigned long request = is_socket_ ? static_cast<unsigned long>(TIOCOUTQ)
                                         : static_cast<unsigned long>(FIONREAD);
      for (int waited = 0; waited < timeout_ms; waited += kDrainStepMs) {
        int queued = 0;
        if (ioctl(out_, request, &queued) != 0 || queued <= 0) break;
        usleep(kDrainStepMs * 1000);
      }
    }
  }

  int in_fd() const override { return in_; }
  int out_fd() const override { return out_; }

  void make_raw_now(bool serial, long baud) {
    if (fd_is_terminal(in_)) save_and_make_raw(in_, 0, serial, baud, watch_carrier_);
    // Standard input and output on one pty: its modes are saved once,
    // before either is made raw, or the second save would keep the raw
    // modes as the ones to put back.
    if (out_ != in_ && fd_is_terminal(out_) && !fd_same_file(in_, out_)) {
      save_and_make_raw(out_, 1, serial, baud, watch_carrier_);
    }
    raw_ = true;
  }

  void restore_terminal() override {
    if (!raw_) return;
    restore_slot(1);
    restore_slot(0);
  }

  void make_raw() override {
    if (!raw_) return;
    bool serial = kind_ == kLineSerial;
    if (g_saved[0].fd >= 0) save_and_make_raw(g_saved[0].fd, 0, serial, 0, watch_carrier_);
    if (g_saved[1].fd >= 0) save_and_make_raw(g_saved[1].fd, 1, serial, 0, watch_carrier_);
  }

 private:
  static constexpr useconds_t kDtrDropUs = 500000;
  static constexpr int kDrainStepMs = 10;

  bool carrier_lost() const {
    return watch_carrier_ && out_ >= 0 && carrier_state(out_) == kCarrierDown;
  }

  void close_all() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0 && out_ != in_) ::close(out_);
    in_ = out_ = -1;
  }

  OdLineKind kind_;
  int in_;
  int out_;
  bool is_socket_ = false;
  bool raw_ = false;
  bool own_device_ = false;
  bool modem_lines_ = false;
  bool watch_carrier_ = false;
};

}  // namespace

bool fd_is_socket(int fd) {
  if (fd < 0) return false;
  int type = 0;
  socklen_t len = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0;
}

bool fd_is_terminal(int fd) { return fd >= 0 && isatty(fd) == 1; }

bool fd_same_file(int a, int b) {
  struct stat sa, sb;
  if (a < 0 || b < 0 || fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && sa.st_rdev == sb.st_rdev;
}

void restore_terminals_from_signal() {
  restore_slot(1);
  restore_slot(0);
}

std::unique_ptr<Line> open_line(const LineChoice& choice, std::string* error) {
  switch (choice.kind) {
    case kLineSocket: {
      int fd = choice.fd;
      if (choice.connect_port > 0) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(choice.connect_port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
          *error = "cannot connect to local port " + std::to_string(choice.connect_port) + ": " +
                   std::strerror(errno);
          if (fd >= 0) close(fd);
          return nullptr;
        }
      } else if (!fd_is_socket(fd)) {
        *error = "descriptor " + std::to_string(fd) + " is not an open socket";
        return nullptr;
      }
      fcntl(fd, F_SETFD, FD_CLOEXEC);
      return std::make_unique<FdLine>(kLineSocket, fd, fd);
    }
    case kLineSerial: {
      int fd = choice.fd;
      bool own = !choice.device.empty();
      if (own) {
        // Without O_NONBLOCK the open would wait for carrier on a port
        // whose settings still ask for it.
        fd = open(choice.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
          *error = "cannot open serial line " + choice.device + ": " + std::strerror(errno);
          return nullptr;
        }
        if (!fd_is_terminal(fd)) {
          *error = choice.device + " is not a serial line";
          close(fd);
          return nullptr;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      } else if (!fd_is_terminal(fd)) {
        *error = "descriptor " + std::to_string(fd) + " is not a serial line";
        return nullptr;
      }
      auto line = std::make_unique<FdLine>(kLineSerial, fd, fd);
      line->set_serial(own);
      line->make_raw_now(true, choice.baud);
      return line;
    }
    case kLineLocal:
    case kLineStdio:
    default: {
      struct stat st;
      if (fstat(0, &st) != 0 || fstat(1, &st) != 0) {
        *error = "standard input or output is not open";
        return nullptr;
      }
      auto line = std::make_unique<FdLine>(choice.kind, 0, 1);
      line->make_raw_now(false, 0);
      return line;
    }
  }
}

}  // namespace odk
