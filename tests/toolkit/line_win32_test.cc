// The caller's line on Windows over Winsock: the socket a BBS hands over
// (here one the test process made itself, as an inherited one cannot be
// had under wine), the local port of -connect, and a child program that
// takes the line over.  The test plays the BBS's end of the connection.

#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "toolkit/line.h"
#include "toolkit/session.h"
#include "toolkit/session_platform.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kWaitMs = 10000;

int fd_of(SOCKET s) { return static_cast<int>(s); }

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<u_short>(port));
  return a;
}

// A listening loopback socket and what connects to it.
class LoopbackPair {
 public:
  LoopbackPair() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = loopback(0);
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener_, 1);
    int len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~LoopbackPair() {
    if (bbs_ != INVALID_SOCKET) closesocket(bbs_);
    closesocket(listener_);
  }
  int port() const { return port_; }

  // Connects a socket of the test's own to the listener: the socket a BBS
  // would hand the door.  The listener's end is the BBS's.
  SOCKET make_callers_socket() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = loopback(port_);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return INVALID_SOCKET;
    take_bbs_end();
    return s;
  }

  void take_bbs_end() { bbs_ = accept(listener_, nullptr, nullptr); }

  void send_bbs(const std::string& bytes) {
    send(bbs_, bytes.data(), static_cast<int>(bytes.size()), 0);
  }

  // What the BBS end gets until `until` has come, the line closes or the
  // time runs out; *closed tells whether it closed.
  std::string read_bbs(const std::string& until, bool* closed = nullptr) {
    std::string got;
    long long end = monotonic_ms() + kWaitMs;
    if (closed != nullptr) *closed = false;
    while ((until.empty() || got.find(until) == std::string::npos) && monotonic_ms() < end) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(bbs_, &set);
      timeval step{0, 50000};
      if (select(0, &set, nullptr, nullptr, &step) <= 0) continue;
      char buf[4096];
      int n = recv(bbs_, buf, sizeof buf, 0);
      if (n <= 0) {
        if (closed != nullptr) *closed = true;
        break;
      }
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

  void close_bbs_end() {
    closesocket(bbs_);
    bbs_ = INVALID_SOCKET;
  }

 private:
  SOCKET listener_;
  SOCKET bbs_ = INVALID_SOCKET;
  int port_ = 0;
};

std::unique_ptr<odk::Line> open_socket_line(int fd, int port, std::string* error) {
  odk::LineChoice choice;
  choice.kind = kLineSocket;
  choice.fd = fd;
  choice.connect_port = port;
  return odk::open_line(choice, error);
}

struct Way {
  const char* name;
  bool handed_over;  // a socket handle given (else the door connects itself)
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

// Each way the door gets its socket, with the line opened on it.
class WindowsLine : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    std::string error;
    if (GetParam().handed_over) {
      line_ = open_socket_line(fd_of(bbs_.make_callers_socket()), 0, &error);
    } else {
      line_ = open_socket_line(-1, bbs_.port(), &error);
      bbs_.take_bbs_end();
    }
    ASSERT_NE(line_, nullptr) << error;
  }
  LoopbackPair bbs_;
  std::unique_ptr<odk::Line> line_;
};

INSTANTIATE_TEST_SUITE_P(Ways, WindowsLine,
                         ::testing::Values(Way{"handed_over", true}, Way{"connected", false}),
                         [](const ::testing::TestParamInfo<Way>& way) {
                           return std::string(way.param.name);
                         });

TEST_P(WindowsLine, BytesGoBothWaysUntilTheCallerHangsUp) {
  EXPECT_TRUE(odk::fd_is_socket(line_->in_fd()));

  // More than the socket's buffers take: the write waits for the reader.
  std::string all;
  for (int i = 0; i < 300000; ++i) all.push_back(static_cast<char>(i % 251));
  all += "<end>";
  bool written = false;
  std::thread writer([&] {
    written = line_->write(reinterpret_cast<const unsigned char*>(all.data()), all.size(), kWaitMs);
  });
  std::string got = bbs_.read_bbs("<end>");
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_TRUE(got == all) << got.size() << " bytes of " << all.size();

  unsigned char buf[64];
  EXPECT_EQ(line_->read(buf, sizeof buf, 50), 0) << "nothing came in the time";
  bbs_.send_bbs("k\xFF");
  int n = line_->read(buf, sizeof buf, kWaitMs);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "k\xFF");

  std::vector<bool> ready;
  bbs_.send_bbs("x");
  EXPECT_TRUE(odk::wait_for_input({-1, line_->poll_fd()}, kWaitMs, &ready));
  EXPECT_FALSE(ready[0]);
  EXPECT_TRUE(ready[1]);
  EXPECT_EQ(line_->read(buf, sizeof buf, 0), 1);

  bbs_.close_bbs_end();
  EXPECT_EQ(line_->read(buf, sizeof buf, kWaitMs), -1) << "the carrier is gone";
}

TEST_P(WindowsLine, HangingUpDropsTheCaller) {
  line_->hang_up();
  bool closed = false;
  bbs_.read_bbs("", &closed);
  EXPECT_TRUE(closed);
}

TEST(WindowsSocket, WhatIsNotASocketIsRefusedWithAReason) {
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  const int not_sockets[] = {static_cast<int>(reinterpret_cast<std::uintptr_t>(read_end)), 0, -1};
  for (int fd : not_sockets) {
    EXPECT_FALSE(odk::fd_is_socket(fd)) << fd;
    std::string error;
    EXPECT_EQ(open_socket_line(fd, 0, &error), nullptr) << fd;
    EXPECT_NE(error.find("is not an open socket"), std::string::npos) << error;
  }
  CloseHandle(read_end);
  CloseHandle(write_end);
}

// A child program takes the line over: cmd.exe, whose output goes to
// the line and whose exit status comes back.
class WindowsChild : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    std::unique_ptr<odk::Line> line = open_socket_line(-1, bbs_.port(), &error);
    bbs_.take_bbs_end();
    ASSERT_NE(line, nullptr) << error;
    od_control.user_timelimit = 60;
    od_control.line_kind = kLineSocket;
    od_control.telnet = 0;
    odk::start_for_testing(std::move(line), nullptr);
  }
  void TearDown() override { odk::reset_for_testing(); }
  LoopbackPair bbs_;
};

TEST_F(WindowsChild, GetsTheLineAndItsKindAndGivesItsStatusBack) {
  EXPECT_TRUE(od_spawn("cmd /c echo line=%VNX_LINE%"));
  EXPECT_NE(bbs_.read_bbs("line=raw").find("line=raw"), std::string::npos);
  EXPECT_FALSE(od_spawn("cmd /c exit 3"));
  EXPECT_FALSE(od_spawn("vnx-no-such-program"));
  // The session has its line back.
  od_disp_str("back");
  odk::flush();
  EXPECT_NE(bbs_.read_bbs("back").find("back"), std::string::npos);
}

}  // namespace
