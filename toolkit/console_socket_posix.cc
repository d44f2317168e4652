// The console sockets on this platform's calls: Unix-domain sockets in a
// directory of the user's own.

#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/console_protocol.h"
#include "toolkit/console_socket.h"

namespace odk {
namespace {

// The address of the socket file at `path`; false when the path is too
// long for one.
bool socket_address(const std::string& path, sockaddr_un* a) {
  *a = sockaddr_un{};
  a->sun_family = AF_UNIX;
  // A path that just fills sun_path is refused too, since its closing zero needs a byte.
  if (path.size() >= sizeof a->sun_path) return false;
  std::snprintf(a->sun_path, sizeof a->sun_path, "%s", path.c_str());
  return true;
}

// True when a socket file at `path` has a session listening behind it.
bool socket_is_live(const std::string& path) {
  // Non-blocking, so that testing a busy session cannot hold up the caller.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  int r = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // EAGAIN means that a listener exists but its queue is full, so the session counts as live. A
  // file with no listener behind it gives ECONNREFUSED.
  bool live = r == 0 || errno == EAGAIN || errno == EINPROGRESS;
  ::close(fd);
  return live;
}

// Binds `fd` to `path`, replacing a socket file that nobody listens on.
bool bind_path(int fd, const std::string& path) {
  sockaddr_un a;
  if (!socket_address(path, &a)) return false;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
  if (errno != EADDRINUSE) return false;
  struct stat st;
  // Only a socket file may be replaced. lstat() sees a link as a link, so neither links nor
  // ordinary files are removed.
  if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || socket_is_live(path)) {
    return false;
  }
  unlink(path.c_str());  // left by a session that crashed
  // bind() refuses a name that exists, even a dead socket's, so the file had to go before this
  // second try.
  return bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

// The user id of the process at the other end, or -1.
long peer_uid(int fd) {
#ifdef SO_PEERCRED
  struct ucred cred;
  socklen_t len = sizeof cred;
  // The kernel supplies these credentials, so they do not rest on anything the other end sends.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
  return static_cast<long>(cred.uid);
#else
  uid_t uid;
  gid_t gid;
  if (getpeereid(fd, &uid, &gid) != 0) return -1;
  return static_cast<long>(uid);
#endif
}

}  // namespace

int connect_to_session(const std::string& path, std::string* error) {
  sockaddr_un a;
  if (!socket_address(path, &a)) {
    *error = path + ": the path is too long for a socket";
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The reason is put into *error before close(), which could change errno.
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    *error = path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
#ifdef SO_PEERCRED
  // A failed lookup gives -1, which is refused like another user's id.
  if (!is_own_user(peer_uid(fd))) {
    *error = path + ": the session there runs as another user";
    close(fd);
    return -1;
  }
#endif
  return fd;
}

void sweep_stale_console_sockets(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  time_t now = time(nullptr);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // "node" and ".sock" make 9 characters. The length test comes before the suffix compare, whose
    // start, size() - 5, would wrap round for a shorter name.
    if (name.compare(0, 4, "node") != 0 || name.size() < 9 ||
        name.compare(name.size() - 5, 5, ".sock") != 0) {
      continue;
    }
    std::string path = dir + "/" + name;
    struct stat st;
    // A socket that is bound but not yet listening refuses connections just as a dead one does, so
    // files changed less than 10 seconds ago are passed over.
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || now - st.st_mtime < 10) {
      continue;
    }
    if (!socket_is_live(path)) unlink(path.c_str());
  }
  closedir(d);
}

bool listen_for_consoles(const std::string& dir, int node, ConsoleListener* listener,
                         std::string* error) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  std::string path = console::socket_path(dir, node);
  if (!bind_path(fd, path)) {
    // The plain name could not be had, so the process id is added: node 3 in process 4242 gets
    // node3.4242.sock.
    path = console::socket_path(dir, node, getpid());
    if (!bind_path(fd, path)) {
      *error = "cannot listen on " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
  }
  // Done before listen(), while connections are still refused, so no console can get in under the
  // wider mode.
  chmod(path.c_str(), 0600);
  struct stat st;
  if (listen(fd, 8) != 0 || stat(path.c_str(), &st) != 0) {
    *error = path + ": " + std::strerror(errno);
    ::close(fd);
    unlink(path.c_str());
    return false;
  }
  listener->fd = fd;
  listener->path = path;
  // The inode number lets stop_listening() tell this file from a later one of the same name.
  listener->file_id = static_cast<unsigned long long>(st.st_ino);
  return true;
}

void stop_listening(const ConsoleListener& listener) {
  ::close(listener.fd);
  struct stat st;
  // Closing a Unix-domain socket leaves its file behind, so it is removed here, but only while the
  // inode is still the one recorded.
  if (stat(listener.path.c_str(), &st) == 0 &&
      static_cast<unsigned long long>(st.st_ino) == listener.file_id) {
    unlink(listener.path.c_str());
  }
}

int accept_console(int listen_fd, long* uid) {
  // The new socket does not inherit O_NONBLOCK from the listener on Linux, so both flags are asked
  // for here. *uid is left alone when no console is taken.
  int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd >= 0) *uid = peer_uid(fd);
  return fd;
}

bool is_own_user(long uid) { return uid == static_cast<long>(geteuid()); }

int own_process_id() { return static_cast<int>(getpid()); }

long send_without_waiting(int fd, const char* data, std::size_t n) {
  for (;;) {
    // MSG_NOSIGNAL makes a closed console an error return instead of a SIGPIPE, which would by
    // default end the process. `n` must be above 0, since a count of 0 falls through to the -1
    // below.
    ssize_t w = ::send(fd, data, n, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (w > 0) return static_cast<long>(w);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;
  }
}

long receive_without_waiting(int fd, char* buffer, std::size_t n) {
  ssize_t got = ::recv(fd, buffer, n, MSG_DONTWAIT);
  if (got > 0) return static_cast<long>(got);
  // An interrupted call counts as nothing received yet, unlike in sending, where it is retried. A
  // count of 0 from recv() means that the other end closed, and gives -1.
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return -1;
}

bool wait_writable(int fd, int ms) {
  pollfd p{fd, POLLOUT, 0};
  // Also true when the socket has failed or hung up, which the next send then reports. A timeout
  // or an interrupting signal gives false.
  return poll(&p, 1, ms) > 0;
}

void close_console_socket(int fd) { ::close(fd); }

}  // namespace odk
