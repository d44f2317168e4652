// The door's runs under test leave nothing of theirs in the process: the
// door's tables and settings, the toolkit's control block and the hooks
// are as they were before, whether the run was a child of its own (POSIX
// systems) or not (Windows).

#include "tests/door/in_process_session.h"

namespace door_test {
namespace {

class InProcessSession : public DoorTest {};

TEST_F(InProcessSession, ARunLeavesTheDoorsGlobalsAsTheyWere) {
  const ConfigRecord config = Config;
  const std::string caller_name = od_control.user_name;
  const int16_t minutes = od_control.user_timelimit;
  keys("x");
  ASSERT_TRUE(run([] {
    std::memset(&Config, 0x5A, sizeof Config);
    std::memset(FData, 0x41, sizeof FData);
    std::memset(Requests, 0x42, sizeof Requests);
    std::memset(RSlips, 0x43, sizeof RSlips);
    std::snprintf(od_control.user_name, sizeof od_control.user_name, "Mallory");
    od_control.user_timelimit = 1;
    od_get_key(true);
  }));
  EXPECT_EQ(0, std::memcmp(&config, &Config, sizeof Config));
  EXPECT_EQ(od_control.user_name, caller_name);
  EXPECT_EQ(od_control.user_timelimit, minutes);
  for (const OwnerEntry& e : FData) EXPECT_NE(e.Name[0], 0x41);
  for (const SlipRecord& r : Requests) EXPECT_NE(r.Requester[0], 0x42);
  for (const SlipRecord& r : RSlips) EXPECT_NE(r.Requester[0], 0x43);
  EXPECT_TRUE(script_used_up());
}

// What a run sent and the transfers it asked for add up across runs, and
// the next run starts on a fresh session that takes the script's next keys.
TEST_F(InProcessSession, RunsAddTheirOutputAndTransfersInTurn) {
  keys("a");
  keys("b");
  for (const char* expected : {"a", "b"}) {
    ASSERT_TRUE(run([] {
      char key[2] = {static_cast<char>(od_get_key(true)), '\0'};
      od_printf("got %s;", key);
      record_transfer(std::string("dsz ") + key);
    })) << expected;
  }
  EXPECT_EQ(shown(), "got a;got b;");
  EXPECT_EQ(transfers().lines, (std::vector<std::string>{"dsz a", "dsz b"}));
  EXPECT_FALSE(run([] { od_get_key(true); })) << "the script is used up: the line drops";
}

}  // namespace
}  // namespace door_test
