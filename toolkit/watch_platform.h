// What the sysop's console client needs of the platform besides the
// session's socket (toolkit/console_socket.h): the sysop's terminal, the
// waits on the socket and on the sysop's keys, and the signals that end it.

#ifndef VORNIX_TOOLKIT_WATCH_PLATFORM_H_
#define VORNIX_TOOLKIT_WATCH_PLATFORM_H_

#include <cstddef>
#include <memory>
#include <string>

namespace odk {

// The sysop's terminal (standard input and output), raw while this lives
// when standard input is a terminal.
class SysopTerminal {
 public:
  SysopTerminal();
  ~SysopTerminal();
  SysopTerminal(const SysopTerminal&) = delete;
  SysopTerminal& operator=(const SysopTerminal&) = delete;

  // The terminal's size; 25 by 80 when it cannot be told.
  void size(int* rows, int* cols) const;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// Writes all of `bytes` to the sysop's terminal (standard output).
bool write_terminal(const std::string& bytes);

// Writes all of `bytes` to the session; false when it is gone.
bool write_session(int fd, const std::string& bytes);

void close_session(int fd);

// Waits at most `ms` for the session to send something.
bool wait_for_session(int fd, int ms);

// Reads what the session sent: the count, 0 when nothing came after all
// (a signal, or nothing there yet), -1 when the session is gone.
long read_session(int fd, char* buffer, std::size_t n);

// Waits at most `ms` for the session's socket or the sysop's keys: 1 when
// either is ready (*session, *keys tell which; a socket that closed or
// broke counts as ready), 0 when the time ran out or a signal came, -1 when
// the wait itself failed.
int wait_session_or_keys(int fd, int ms, bool* session, bool* keys);

// Reads the sysop's keys: the count, or 0 or less when no more will come.
long read_keys(char* buffer, std::size_t n);

// Whether nothing at all is at `path` (a link counts as something).
bool name_missing(const std::string& path);

// Notes a hang-up, shutdown or interrupt instead of dying of it, and
// makes a write to a closed socket fail instead of ending the program.
void catch_watch_stop_signals();
bool watch_stop_requested();

}  // namespace odk

#endif  // VORNIX_TOOLKIT_WATCH_PLATFORM_H_
