// The sockets between a session and the sysop's consoles, on this
// machine and named by a path: the session's listening socket, the
// consoles it accepts, the bytes it sends and takes without waiting, and
// a console's connection to a session.

#ifndef VORNIX_TOOLKIT_CONSOLE_SOCKET_H_
#define VORNIX_TOOLKIT_CONSOLE_SOCKET_H_

#include <cstddef>
#include <string>

namespace odk {

// A session's listening socket, and the file that names it.
struct ConsoleListener {
  int fd = -1;
  std::string path;
  unsigned long long file_id = 0;  // tells the file from one made later by that name
};

// Removes, in `dir`, the socket files of sessions that ended without
// doing so themselves (killed, crashed).  A file only just made may belong
// to a session between binding and listening: it is left alone.
void sweep_stale_console_sockets(const std::string& dir);

// Listens in `dir` for the consoles of node `node`, at the node's name
// or, while that is taken by a live session, at a name with this
// process's id; the file is open to this user only.  False with the
// reason in *error when it cannot.
bool listen_for_consoles(const std::string& dir, int node, ConsoleListener* listener,
                         std::string* error);

// Closes the listener and removes its file, unless another has taken the
// name since.
void stop_listening(const ConsoleListener& listener);

// Takes one console waiting on `listen_fd` without blocking: its socket,
// or -1 when none waits.  *uid gets the user id it runs as (-1: unknown).
int accept_console(int listen_fd, long* uid);

// Connects to a session's socket at `path`: its descriptor, or -1 with
// the reason in *error ("path: reason"); a session that runs as another
// user is refused.
int connect_to_session(const std::string& path, std::string* error);

// Whether `uid` is the user this process runs as.
bool is_own_user(long uid);

// This process's id.
int own_process_id();

// Sends what `fd` takes of the `n` bytes now: the count, 0 when it takes
// none just now, -1 when the console is gone.
long send_without_waiting(int fd, const char* data, std::size_t n);

// Takes up to `n` bytes the console has sent: the count, 0 when none has
// come just now, -1 when it closed or broke.
long receive_without_waiting(int fd, char* buffer, std::size_t n);

// Waits at most `ms` until `fd` would take more bytes.
bool wait_writable(int fd, int ms);

void close_console_socket(int fd);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_CONSOLE_SOCKET_H_
