// The connection between a session and the sysop's console, through the
// seam alone (console_socket.h for the session's side, watch_platform.h
// for the console's), so the same cases hold on every system.

#include "toolkit/console_socket.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "toolkit/directory.h"
#include "toolkit/session_platform.h"
#include "toolkit/watch_platform.h"

namespace {

constexpr int kNode = 7;
// Generous: "it did not hang", not a speed.
constexpr int kWaitMs = 10000;

class ConsoleSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(odk::listen_for_consoles(dir_.path(), kNode, &listener_, &error)) << error;
    listening_ = true;
  }
  void TearDown() override {
    if (listening_) odk::stop_listening(listener_);
  }

  // A console attached and taken by the session: the two ends.
  void attach(int* console, int* session) {
    std::string error;
    *console = odk::connect_to_session(listener_.path, &error);
    ASSERT_GE(*console, 0) << error;
    std::vector<bool> ready;
    ASSERT_TRUE(odk::wait_for_input({listener_.fd}, kWaitMs, &ready)) << "the session sees it come";
    long uid = -2;
    *session = odk::accept_console(listener_.fd, &uid);
    ASSERT_GE(*session, 0);
    EXPECT_TRUE(odk::is_own_user(uid)) << "a console of this user";
  }

  // What the console gets of `n` bytes, read as they come.
  static std::string console_reads(int console, std::size_t n) {
    std::string got;
    while (got.size() < n && odk::wait_for_session(console, kWaitMs)) {
      char buf[4096];
      long r = odk::read_session(console, buf, sizeof buf);
      if (r < 0) break;
      got.append(buf, static_cast<std::size_t>(r));
    }
    return got;
  }

  // What the session gets of `n` bytes, waiting as its session does.
  static std::string session_reads(int session, std::size_t n) {
    std::string got;
    std::vector<bool> ready;
    while (got.size() < n && odk::wait_for_input({session}, kWaitMs, &ready)) {
      char buf[4096];
      long r = odk::receive_without_waiting(session, buf, sizeof buf);
      if (r < 0) break;
      got.append(buf, static_cast<std::size_t>(r));
    }
    return got;
  }

  support::TempDir dir_;
  odk::ConsoleListener listener_;
  bool listening_ = false;
};

TEST_F(ConsoleSocket, ASessionAndItsConsoleTalkBothWays) {
  EXPECT_NE(listener_.path.find("node7.sock"), std::string::npos) << listener_.path;
  EXPECT_TRUE(odk::look_at_name(listener_.path).exists) << "consoles find the session by it";
  long uid = -2;
  EXPECT_LT(odk::accept_console(listener_.fd, &uid), 0) << "none waits yet";

  int console = -1, session = -1;
  attach(&console, &session);
  char none[8];
  EXPECT_EQ(odk::receive_without_waiting(session, none, sizeof none), 0) << "nothing sent yet";

  // Every byte value, and more than one write's worth, in each direction.
  std::string screen;
  for (int i = 0; i < 70000; ++i) screen.push_back(static_cast<char>(i * 7));
  std::size_t sent = 0;
  std::string got;
  while (sent < screen.size()) {
    long w = odk::send_without_waiting(session, screen.data() + sent, screen.size() - sent);
    ASSERT_GE(w, 0) << "the console is there";
    sent += static_cast<std::size_t>(w);
    // The console reads while the session writes, as a watching sysop does.
    if (w == 0) got += console_reads(console, 1);
  }
  got += console_reads(console, screen.size() - got.size());
  EXPECT_EQ(got, screen);

  std::string keys("C\x00\xFFK\r\n", 6);
  ASSERT_TRUE(odk::write_session(console, keys));
  EXPECT_EQ(session_reads(session, keys.size()), keys);

  odk::close_session(console);
  odk::close_console_socket(session);
}

TEST_F(ConsoleSocket, AConsoleThatLeavesIsSeenAsGone) {
  int console = -1, session = -1;
  attach(&console, &session);
  odk::close_session(console);
  std::vector<bool> ready;
  ASSERT_TRUE(odk::wait_for_input({session}, kWaitMs, &ready)) << "the wait sees it leave";
  char buf[16];
  EXPECT_LT(odk::receive_without_waiting(session, buf, sizeof buf), 0);
  odk::close_console_socket(session);
}

TEST_F(ConsoleSocket, TheSessionThatLeftIsGoneWithItsName) {
  int console = -1, session = -1;
  attach(&console, &session);
  odk::close_console_socket(session);
  EXPECT_TRUE(odk::wait_for_session(console, kWaitMs));
  char buf[16];
  EXPECT_LT(odk::read_session(console, buf, sizeof buf), 0) << "the console sees it go";
  odk::close_session(console);

  odk::stop_listening(listener_);
  listening_ = false;
  EXPECT_TRUE(odk::name_missing(listener_.path));
  std::string error;
  EXPECT_LT(odk::connect_to_session(listener_.path, &error), 0);
  EXPECT_EQ(error.compare(0, listener_.path.size(), listener_.path), 0) << error;
}

}  // namespace
