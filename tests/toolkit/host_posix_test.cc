// The host seam on POSIX systems: which inherited descriptor is taken for
// the caller's own socket under Mystic.

#include "toolkit/host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A connected TCP pair on loopback: the two ends.
std::vector<int> tcp_pair() {
  // Port 0 lets the kernel pick a free port, and getsockname reads it back into `a` for the
  // connect below. One thread can play both ends because the backlog completes the connection
  // before accept is called.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    // This runs in the child that search forks, so a failed set-up kills only the child. The empty
    // report then reads as position 0, which no case expects.
    abort();
  }
  int client = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) abort();
  int accepted = accept(listener, nullptr, nullptr);
  close(listener);
  return {accepted, client};
}

int tcp_listener() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0) abort();
  return fd;
}

// Connecting a datagram socket only records its peer and sends nothing, so no one has to listen on
// that port. The result has a peer address just as a TCP connection does, and only the socket type
// tells them apart.
int connected_udp() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(9);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) abort();
  return fd;
}

// What the search finds in a child that has only the descriptors
// `inherit` places (at 3, 4, ... in their order), the line on `line_at`
// (-1: the pty-like standard input and output): the position of the one
// found in `inherit` (-1: none) and the reason.
struct Found {
  int at;
  std::string why;
};
// The work is done in a forked child, so descriptors can be closed and renumbered without touching
// the test process. The answer comes back through a pipe as the position, a space and the reason.
Found search(const std::function<std::vector<int>()>& inherit, int line_at) {
  int report[2];
  if (pipe(report) != 0) abort();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<int> fds = inherit();
    // The report pipe out of the way, the others into place from 3 on.
    int out = dup2(report[1], 200);
    std::vector<int> high;
    // Copies go to 100 and up before anything is placed from 3 on. With `fds` holding {5, 3}, a
    // direct dup2(5, 3) would close the second socket before it had been moved.
    for (std::size_t i = 0; i < fds.size(); ++i) high.push_back(dup2(fds[i], 100 + static_cast<int>(i)));
    // This sweep closes the originals, both ends of the report pipe, the unused halves of the
    // socket pairs and whatever else the test program had open there.
    for (int fd = 3; fd < 100; ++fd) close(fd);
    for (std::size_t i = 0; i < high.size(); ++i) dup2(high[i], 3 + static_cast<int>(i));
    // Left open, these copies would give each socket a second descriptor.
    for (int h : high) close(h);
    int line = line_at < 0 ? 0 : 3 + line_at;
    std::string why;
    int fd = odk::find_callers_socket(line, line_at < 0 ? 1 : line, &why);
    // Descriptor 4 with no reason is sent as "1 ", and no descriptor as "-1 " followed by the
    // reason.
    std::string text = std::to_string(fd < 0 ? -1 : fd - 3) + " " + why;
    if (write(out, text.data(), text.size()) < 0) _exit(2);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or print a second time.
    _exit(0);
  }
  // While the parent holds its own write end, the read loop below would never see end of file.
  close(report[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(report[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(report[0]);
  waitpid(pid, nullptr, 0);
  std::size_t space = text.find(' ');
  // atoi stops at the space, so "1 " gives position 1 and an empty reason.
  return {std::atoi(text.c_str()), space == std::string::npos ? "" : text.substr(space + 1)};
}

TEST(Host, TheCallersSocketIsTheOneConnectedTcpSocketThatIsNotTheLine) {
  auto unix_pair = [] {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) abort();
    return std::vector<int>{sv[0], sv[1]};
  };
  const struct {
    const char* name;
    std::function<std::vector<int>()> inherit;
    int line_at;
    int found_at;
    const char* why;
  } cases[] = {
      {"the caller's socket beside MIS's listener",
       [] { return std::vector<int>{tcp_listener(), tcp_pair()[0]}; }, -1, 1, ""},
      {"amid a Unix socket pair, a connected UDP socket and a pipe",
       [&] {
         std::vector<int> u = unix_pair();
         int p[2];
         if (pipe(p) != 0) abort();
         return std::vector<int>{u[0], connected_udp(), p[0], tcp_pair()[0], u[1]};
       },
       -1, 3, ""},
      {"a listener alone", [] { return std::vector<int>{tcp_listener()}; }, -1, -1,
       "no connected TCP socket is inherited"},
      {"a Unix socket pair alone", unix_pair, -1, -1, "no connected TCP socket is inherited"},
      {"the line is the TCP socket", [] { return std::vector<int>{tcp_pair()[0]}; }, 0, -1,
       "no connected TCP socket is inherited"},
      {"a copy of the line on another descriptor",
       [] {
         // The copy has another number but is the same socket, so comparing descriptor numbers
         // alone would take it for the caller's.
         int s = tcp_pair()[0];
         return std::vector<int>{s, dup(s)};
       },
       0, -1, "no connected TCP socket is inherited"},
      {"two callers' sockets", [] { return std::vector<int>{tcp_pair()[0], tcp_pair()[0]}; }, -1,
       -1, "2 connected TCP sockets are inherited"},
  };
  for (const auto& c : cases) {
    Found f = search(c.inherit, c.line_at);
    EXPECT_EQ(f.at, c.found_at) << c.name;
    EXPECT_EQ(f.why, c.why) << c.name;
  }
}

}  // namespace
