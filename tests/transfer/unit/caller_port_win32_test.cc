// The caller's port on Windows over a socket (one the test process made
// itself: under wine an inherited one is not a socket): a file's worth of
// bytes goes through the writer thread while the reader takes the
// caller's answer, and a caller who hangs up ends the transfer.

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "transfer/caller_line.h"
#include "transfer/caller_port.h"
#include "transfer/stop_signals.h"
#include "tests/support/files.h"

namespace {

// A connected pair of loopback sockets: dsz's end and the caller's.
bool socket_pair(SOCKET* dsz_end, SOCKET* caller_end) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    return false;
  }
  *caller_end = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (connect(*caller_end, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
  *dsz_end = accept(listener, nullptr, nullptr);
  closesocket(listener);
  return *dsz_end != INVALID_SOCKET;
}

int fd_of(SOCKET s) { return static_cast<int>(s); }

TEST(CallerPortOnASocket, CarriesAFileAndHearsTheAnswerThenSeesTheHangUp) {
  ASSERT_TRUE(dsz::install_stop_signals());
  SOCKET dsz_end, caller_end;
  ASSERT_TRUE(socket_pair(&dsz_end, &caller_end));
  const std::string data = support::binary_content(3 << 20);
  std::string got;
  std::thread caller([&] {
    char buf[65536];
    while (got.size() < data.size()) {
      const int n = recv(caller_end, buf, sizeof buf, 0);
      if (n <= 0) return;
      got.append(buf, static_cast<std::size_t>(n));
    }
    send(caller_end, "OK", 2, 0);
    Sleep(200);
    closesocket(caller_end);
  });
  dsz::CallerLine line(fd_of(dsz_end), fd_of(dsz_end), false);
  dsz::RelayLimits limits;
  limits.idle_seconds = 30;
  dsz::CallerPort port(&line, limits, true, true);
  ASSERT_TRUE(port.write(reinterpret_cast<const unsigned char*>(data.data()), data.size()));
  ASSERT_TRUE(port.flush());
  unsigned char answer[2] = {};
  std::size_t n = 0;
  std::size_t have = 0;
  while (have < 2 && port.read(answer + have, 2 - have, 10000, &n) == dsz::PortRead::kData) have += n;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(answer), have), "OK");
  EXPECT_EQ(port.read(answer, 1, 10000, &n), dsz::PortRead::kEnd);
  EXPECT_NE(port.end_reason().find("line dropped"), std::string::npos) << port.end_reason();
  caller.join();
  EXPECT_TRUE(got == data) << "the caller got " << got.size() << " bytes";
  closesocket(dsz_end);
}

}  // namespace
