// dsz's command line and environment, read into a transfer request.

#include "transfer/command_line.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using dsz::Direction;
using dsz::Protocol;
using dsz::TransferRequest;

using Env = std::map<std::string, std::string>;

// Reads `args` with `env` as the whole environment; "" when they were
// taken, else the problem.
std::string read(const std::vector<const char*>& args, const Env& env, TransferRequest* request) {
  // Gives nullptr for a name that is not set and a pointer to "" for one set to nothing, so tests
  // can tell the two apart. The pointers lead into `env`, which outlives the call.
  const dsz::Environment lookup = [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  std::string problem;
  // The arguments start at "port", with no program name before it; the counts in the "expected 4
  // arguments" messages are of this array.
  const bool ok = dsz::read_command_line(args.data(), static_cast<int>(args.size()), lookup,
                                         request, &problem);
  // Success and an empty problem must go together, so a test that compares the returned text with
  // "" has checked the result too.
  EXPECT_EQ(ok, problem.empty());
  return problem;
}

TEST(DszCommandLine, RefusesWhatIsNotATransfer) {
  struct Case {
    std::vector<const char*> args;
    Env env;
    std::string problem;
  };
  // Each row breaks one rule and leaves the rest valid, so the message shows which check refused
  // it. Ten digits are too many for a port although all are digits. "tz" fails on its first letter
  // and is an unknown command, while "sk" has a good first letter and fails on the protocol.
  const Case cases[] = {
      {{"port", "1", "sz"}, {}, "expected 4 arguments, got 3"},
      {{"port", "1", "sz", "F", "G"}, {}, "expected 4 arguments, got 5"},
      {{"com", "1", "sz", "F"}, {}, "the first argument must be \"port\""},
      {{"portx", "1", "sz", "F"}, {}, "the first argument must be \"port\""},
      {{"port", "", "sz", "F"}, {}, "the port must be a number"},
      {{"port", "-1", "sz", "F"}, {}, "the port must be a number"},
      {{"port", "1234567890", "sz", "F"}, {}, "the port must be a number"},
      {{"port", "1", "s", "F"}, {}, "unknown command \"s\""},
      {{"port", "1", "szz", "F"}, {}, "unknown command \"szz\""},
      {{"port", "1", "tz", "F"}, {}, "unknown command \"tz\""},
      {{"port", "1", "sk", "F"}, {}, "unknown protocol in \"sk\""},
      {{"port", "1", "rz", ""}, {}, "the file name is empty"},
      {{"port", "1", "rz", "F"}, {{"VNX_LINE", "ssh"}}, "VNX_LINE must be telnet, raw or local"},
  };
  for (const Case& c : cases) {
    TransferRequest request;
    EXPECT_EQ(read(c.args, c.env, &request), c.problem) << c.problem;
  }
}

TEST(DszCommandLine, TakesEitherCaseOfEveryTransfer) {
  struct Case {
    const char* port_word;
    const char* command;
    Direction direction;
    Protocol protocol;
  };
  // The first letter picks the direction and the second the protocol, each in either case: "sZ" is
  // a ZModem send and "Ry" a YModem receive.
  const Case cases[] = {
      {"port", "sx", Direction::kSend, Protocol::kXModem},
      {"PORT", "SY", Direction::kSend, Protocol::kYModem},
      {"Port", "sZ", Direction::kSend, Protocol::kZModem},
      {"port", "rx", Direction::kReceive, Protocol::kXModem},
      {"pOrT", "Ry", Direction::kReceive, Protocol::kYModem},
      {"port", "RZ", Direction::kReceive, Protocol::kZModem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TransferRequest request;
    // Port "0" is accepted here: the port has to be a number, not a positive one.
    EXPECT_EQ(read({c.port_word, "0", c.command, "FILE.ZIP"}, {}, &request), "");
    EXPECT_EQ(request.direction, c.direction);
    EXPECT_EQ(request.protocol, c.protocol);
    EXPECT_EQ(request.file, "FILE.ZIP");
  }
}

TEST(DszCommandLine, LineKindComesFromTheEnvironment) {
  struct Case {
    Env env;
    bool telnet;
    bool hosted;
    bool double_ff;
  };
  // The three settings are read independently: hosted and double_ff can be on without telnet. Only
  // "1" is shown to turn these two on; "yes" and "0" leave hosted off without an error, whereas an
  // unknown VNX_LINE such as "ssh" refuses the whole command line.
  const Case cases[] = {
      {{}, false, false, false},
      {{{"VNX_LINE", ""}}, false, false, false},
      {{{"VNX_LINE", "raw"}}, false, false, false},
      {{{"VNX_LINE", "local"}}, false, false, false},
      {{{"VNX_LINE", "telnet"}}, true, false, false},
      {{{"VNX_LINE", "telnet"}, {"VNX_LINE_HOSTED", "1"}}, true, true, false},
      {{{"VNX_LINE_HOSTED", "1"}}, false, true, false},
      {{{"VNX_LINE_HOSTED", "yes"}}, false, false, false},
      {{{"VNX_LINE_HOSTED", "0"}}, false, false, false},
      {{{"VNX_LINE", "raw"}, {"VNX_LINE_HOSTED", "1"}, {"VNX_LINE_DOUBLE_FF", "1"}},
       false, true, true},
      {{{"VNX_LINE_DOUBLE_FF", "yes"}}, false, false, false},
      {{{"VNX_LINE_DOUBLE_FF", ""}}, false, false, false},
  };
  for (const Case& c : cases) {
    // A fresh request for every row, so a flag set by one row cannot pass for the result of the
    // next.
    TransferRequest request;
    ASSERT_EQ(read({"port", "1", "sz", "F"}, c.env, &request), "");
    EXPECT_EQ(request.line.telnet, c.telnet);
    EXPECT_EQ(request.line.hosted, c.hosted);
    EXPECT_EQ(request.line.double_ff, c.double_ff);
  }
}

TEST(DszCommandLine, LimitsAreWholeSecondsUpToAWeek) {
  // The defaults come from RelayLimits itself, so changing them there does not break this table.
  const int kIdle = dsz::RelayLimits().idle_seconds;
  const int kTotal = dsz::RelayLimits().total_seconds;
  const int kWeek = 7 * 24 * 60 * 60;
  struct Case {
    const char* value;  // of both VNX_DSZ_IDLE and VNX_DSZ_LIMIT
    int idle;
    int total;
  };
  // A number above a week is cut to it: 604801 gives 604800, and so does the nine-digit 999999999.
  // Ten digits are not taken as a number at all and give the default, as do zero, an empty value,
  // a sign, a trailing unit and a leading space. None of these is an error: the read still has to
  // succeed.
  const Case cases[] = {
      {"5", 5, 5},
      {"0", kIdle, kTotal},
      {"", kIdle, kTotal},
      {"-5", kIdle, kTotal},
      {"5s", kIdle, kTotal},
      {" 5", kIdle, kTotal},
      {"604800", kWeek, kWeek},
      {"604801", kWeek, kWeek},
      {"999999999", kWeek, kWeek},
      {"9999999999", kIdle, kTotal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TransferRequest request;
    // Both variables get the same value, so each row checks that the idle and the total limit
    // follow the same rules.
    const Env env = {{"VNX_DSZ_IDLE", c.value}, {"VNX_DSZ_LIMIT", c.value}};
    ASSERT_EQ(read({"port", "1", "rz", "F"}, env, &request), "");
    EXPECT_EQ(request.limits.idle_seconds, c.idle);
    EXPECT_EQ(request.limits.total_seconds, c.total);
  }
}

TEST(DszCommandLine, PathFallsBackToTheSystemsDefault) {
  TransferRequest request;
  ASSERT_EQ(read({"port", "1", "rz", "F"}, {{"PATH", "/opt/lrzsz/bin"}}, &request), "");
  EXPECT_EQ(request.path, "/opt/lrzsz/bin");
  // An unset PATH and an empty one must give the same default. The request still holds
  // "/opt/lrzsz/bin" from the read above, so the fallback has to overwrite the path and not merely
  // leave it alone.
  for (const Env& env : {Env{}, Env{{"PATH", ""}}}) {
    ASSERT_EQ(read({"port", "1", "rz", "F"}, env, &request), "");
    EXPECT_EQ(request.path, "/usr/local/bin:/usr/bin:/bin");
  }
}

}  // namespace

namespace {

// The engine is dsz's own unless lrzsz is asked for by name; the status
// pipe is taken by number, anything else is none.
TEST(DszCommandLine, EngineAndStatusPipeFromTheEnvironment) {
  struct Case {
    Env env;
    dsz::Engine engine;
    int status_fd;
  };
  // Unlike the command words, the engine name is matched by case: "LRZSZ" gives the own engine,
  // and no value here is refused. A status number must be digits to its end, so "3x" is not read
  // as 3 but gives -1, the same as no pipe.
  const Case cases[] = {
      {{}, dsz::Engine::kOwn, -1},
      {{{"VNX_DSZ_ENGINE", "lrzsz"}}, dsz::Engine::kLrzsz, -1},
      {{{"VNX_DSZ_ENGINE", "own"}}, dsz::Engine::kOwn, -1},
      {{{"VNX_DSZ_ENGINE", "LRZSZ"}}, dsz::Engine::kOwn, -1},
      {{{"VNX_DSZ_ENGINE", ""}}, dsz::Engine::kOwn, -1},
      {{{"VNX_STATUS_FD", "3"}}, dsz::Engine::kOwn, 3},
      {{{"VNX_STATUS_FD", "-1"}}, dsz::Engine::kOwn, -1},
      {{{"VNX_STATUS_FD", "3x"}}, dsz::Engine::kOwn, -1},
      {{{"VNX_STATUS_FD", ""}}, dsz::Engine::kOwn, -1},
  };
  for (const Case& c : cases) {
    TransferRequest request;
    ASSERT_EQ(read({"port", "1", "sz", "F"}, c.env, &request), "");
    EXPECT_EQ(request.engine, c.engine);
    EXPECT_EQ(request.status_fd, c.status_fd);
  }
}

}  // namespace
