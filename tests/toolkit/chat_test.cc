// Chat on a scripted line: the sysop's side is played from inside the
// toolkit's waits, as the console does it.

#include "toolkit/chat.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <string>

#include "tests/support/fake_line.h"
#include "toolkit/toolkit.h"

namespace {

using support::Exited;
using support::FakeState;

class Chat : public ::testing::Test {
 protected:
  void SetUp() override {
    // A script that forgot to end the chat ends it once it is used up.
    state_.when_used_up = [] {
      if (odk::chat_active()) odk::chat_end();
    };
    support::start(&state_, true, 60, 120);
    od_control.chat_sysop_col = 0x15;
    od_control.chat_user_col = 0x1E;
  }
  void TearDown() override {
    odk::reset_for_testing();
    od_control.log_path[0] = '\0';
    for (auto& m : od_control.log_messages) m = nullptr;
  }
  // The script's turns, one a read of the line: the caller's keys, the
  // sysop's (played from inside the toolkit's wait), time passing, and
  // the sysop ending the chat.
  void caller(const std::string& t) { state_.input.push_back(t); }
  void sysop(const std::string& t) {
    state_.input.push_back(support::Chunk::action([t] {
      for (unsigned char c : t) odk::chat_sysop_key(c);
    }));
  }
  void wait_ms(long long ms) { state_.input.push_back(support::Chunk::quiet(ms)); }
  void end() { state_.input.push_back(support::Chunk::action([] { odk::chat_end(); })); }
  // The chat's part of the output, between its two notices.
  std::string body() {
    odk::flush();
    const std::string& o = state_.output;
    std::size_t start = o.find("chat with you.\r\n\r\n");
    std::size_t stop = o.find("\r\n\r\n Chat ended.");
    if (start == std::string::npos || stop == std::string::npos) return "<" + o + ">";
    start += 18;
    std::size_t reset = o.rfind("\x1b[", stop);
    return o.substr(start, (reset != std::string::npos && reset > start ? reset : stop) - start);
  }

  FakeState state_;
};

TEST_F(Chat, EachTypistWritesInTheirOwnColourUntilTheSysopEndsIt) {
  sysop("Hi\r");
  caller("yo");
  sysop("!");
  end();
  caller("late");  // after the end: left for the door
  odk::chat_run();
  EXPECT_EQ(body(), "\x1b[35;44mHi\r\n\x1b[1;33myo\x1b[0;35;44m!");
  EXPECT_FALSE(odk::chat_active());
  EXPECT_EQ(od_get_key(false), 'l') << "keys after the chat are the door's";
}

TEST_F(Chat, BackspaceErasesOnlyWhatIsOnTheRow) {
  od_control.chat_sysop_col = 0x07;
  od_control.chat_user_col = 0x07;
  sysop("ab\b\b\b");
  caller("c\x7f" "d\r\b");
  end();
  odk::chat_run();
  EXPECT_EQ(body(), "ab\b \b\b \bc\b \bd\r\n");
}

TEST_F(Chat, WordCutByTheEdgeMovesDownWhole) {
  od_control.chat_sysop_col = 0x07;
  od_control.chat_user_col = 0x07;
  sysop(std::string(75, 'a') + " bcdefg");
  sysop(std::string(79, 'z') + "y");  // no blank: cut at the edge
  end();
  odk::chat_run();
  std::string want = std::string(75, 'a') + " bcd" + "\b \b\b \b\b \b\r\nbcdefg" +
                     std::string(73, 'z') + "\r\n" + std::string(6, 'z') + "y";
  EXPECT_EQ(body(), want);
}

TEST_F(Chat, InvisibleColoursGiveWayToTheDefaults) {
  EXPECT_EQ(odk::chat_colour(0x11, 15), 15);
  EXPECT_EQ(odk::chat_colour(0x44, 12), 12);
  EXPECT_EQ(odk::chat_colour(0x77, 12), 12);
  EXPECT_EQ(odk::chat_colour(0x15, 12), 0x15);
  EXPECT_EQ(odk::chat_colour(0x19, 12), 0x19) << "bright blue on blue can be read";
  EXPECT_EQ(odk::chat_colour(0x8E, 12), 0x8E);
}

TEST_F(Chat, SysopTypingKeepsAReadingCallerFromBeingIdle) {
  for (int i = 0; i < 10; ++i) {
    wait_ms(20000);
    sysop("x");
  }
  end();
  odk::chat_run();  // 200 seconds, the idle limit 120: the call goes on
  odk::flush();
  EXPECT_EQ(state_.output.find("still there"), std::string::npos);
  EXPECT_FALSE(state_.hung_up);
}

TEST_F(Chat, StartAndEndAreLoggedWithTheDoorsTextsAndNoTyping) {
  char path[] = "/tmp/vnxchatlog.XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::snprintf(od_control.log_path, sizeof od_control.log_path, "%s", path);
  od_control.log_messages[kLogChatStart] = "SysOp Entering system chat mode";
  od_control.log_messages[kLogChatEnd] = "Terminating SysOp chat mode";
  caller("secret words");
  sysop("other words");
  end();
  odk::chat_run();
  FILE* f = std::fopen(path, "r");
  std::string log;
  char buf[512];
  while (std::fgets(buf, sizeof buf, f) != nullptr) log += buf;
  std::fclose(f);
  unlink(path);
  std::size_t start = log.find(": SysOp Entering system chat mode\n");
  std::size_t stop = log.find(": Terminating SysOp chat mode\n");
  EXPECT_NE(start, std::string::npos) << log;
  EXPECT_NE(stop, std::string::npos) << log;
  EXPECT_LT(start, stop);
  EXPECT_EQ(log.find("words"), std::string::npos) << log;
}

TEST_F(Chat, TimeChangedFromOutsideKeepsTheSecondsUnderWay) {
  od_sleep(30000);  // 59:30 left
  EXPECT_EQ(od_control.user_timelimit, 59);
  od_control.user_timelimit = 64;  // the sysop gives five minutes
  od_sleep(1000);
  EXPECT_EQ(od_control.user_timelimit, 64) << "64:29 left";
  od_sleep(30000);
  EXPECT_EQ(od_control.user_timelimit, 63) << "63:59 left";
}

}  // namespace
