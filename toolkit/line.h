// The caller's connection, behind a narrow seam: the session reads and
// writes bytes through a Line and never asks what lies behind it.  Tests
// put a fake Line in; the toolkit opens a real one (socket, standard input
// and output, serial line, local console).

#ifndef VORNIX_TOOLKIT_LINE_H_
#define VORNIX_TOOLKIT_LINE_H_

#include <cstddef>
#include <memory>
#include <string>

#include "toolkit/toolkit.h"

namespace odk {

class Line {
 public:
  virtual ~Line() = default;

  // Waits at most `timeout_ms` (-1: no limit) for bytes and reads up to `n`.
  // Returns the count read, 0 when the time ran out or a hang-up or
  // shutdown came (session_platform.h: they are let in only while
  // waiting), or -1 when the line is gone (end of file, error).
  virtual int read(unsigned char* buffer, std::size_t n, int timeout_ms) = 0;

  // Writes all `n` bytes.  False when the line is gone, stayed blocked
  // for `timeout_ms`, or a hang-up or shutdown came while it was blocked.
  virtual bool write(const unsigned char* data, std::size_t n, int timeout_ms) = 0;

  // Drops the caller (shuts a socket down, closes standard input and
  // output, lowers DTR on a serial line).
  virtual void hang_up() = 0;

  // Gives the line back at a normal end, the caller still connected.
  virtual void release() = 0;

  // Waits until what was written has left: until the reader has taken it
  // where the system can tell (a socket, a pipe, a serial line), then
  // `settle_ms` more for a reader that cannot be watched (a pty, whose host
  // may stop reading the moment the door exits).  At most about
  // `timeout_ms` + `settle_ms` in all.
  virtual void drain(int timeout_ms, int settle_ms) {}

  // The descriptor to wait on for input beside others (-1: none; the
  // session then waits through read() alone).
  virtual int poll_fd() const { return in_fd(); }

  // Descriptors for a child program that takes over the line (-1: none).
  virtual int in_fd() const { return -1; }
  virtual int out_fd() const { return -1; }

  // Puts a terminal back the way it was, and raw again (for a child).
  virtual void restore_terminal() {}
  virtual void make_raw() {}
};

// What open_line needs to know.
struct LineChoice {
  OdLineKind kind = kLineStdio;
  int fd = -1;                 // kLineSocket, kLineSerial: an inherited descriptor
  std::string device;          // kLineSerial: a device to open
  int connect_port = 0;        // kLineSocket: connect to this local TCP port
  long baud = 0;               // kLineSerial: the speed set, when a standard one
};

// A serial line is put in raw mode (8 bits, no parity, no flow control)
// at the drop file's speed when that is a standard one (else the port keeps
// its own).  Its carrier is watched where the port reports modem lines and
// carrier is up at the start; hanging up lowers DTR.  The port's IRQ
// (od_control.irq) is the operating system's business: the kernel's
// serial driver owns the interrupt, so the value has no effect here.

// Opens the line.  Null with a one-line reason in *error when it cannot be had.
std::unique_ptr<Line> open_line(const LineChoice& choice, std::string* error);

// True when `fd` is an open socket / terminal.
bool fd_is_socket(int fd);
bool fd_is_terminal(int fd);
// True when two descriptors lead to the same file, socket or terminal.
bool fd_same_file(int a, int b);

// Puts back every terminal that open_line made raw.  Safe inside a
// signal handler.
void restore_terminals_from_signal();

}  // namespace odk

#endif  // VORNIX_TOOLKIT_LINE_H_
