// od_spawn: the child program gets the caller's line, nothing more.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/fake_line.h"
#include "tests/support/temp_dir.h"
#include "toolkit/attr.h"
#include "toolkit/line.h"
#include "toolkit/session.h"
#include "toolkit/toolkit.h"

namespace {

// Runs od_spawn over a real socket pair: the toolkit's line holds one end and peer_ plays the
// caller on the other, so the tests read the child's output as the caller would.
class SpawnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv));
    peer_ = sv[0];
    od_control.user_timelimit = 60;
    od_control.line_kind = kLineSocket;
    od_control.telnet = 0;
    od_control.user_ansi = 1;
    // The toolkit's own socket line over one end; the test holds the other.
    odk::LineChoice choice;
    choice.kind = kLineSocket;
    choice.fd = sv[1];
    std::string error;
    std::unique_ptr<odk::Line> line = odk::open_line(choice, &error);
    ASSERT_NE(line, nullptr) << error;
    odk::start_for_testing(std::move(line), nullptr);
  }
  void TearDown() override {
    // The session is torn down while the peer end is still open, so nothing it does to the line on
    // its way out meets a closed socket.
    odk::reset_for_testing();
    close(peer_);
  }

  // What the child (or the session) sent, read until the line is quiet.
  std::string received(int quiet_ms = 20) {
    std::string got;
    char buf[4096];
    for (;;) {
      pollfd p{peer_, POLLIN, 0};
      // Each arrival starts the wait afresh, and quiet_ms without a byte ends it. od_spawn reports
      // the exit status, so the child's output is already waiting here; a silent child gives an
      // empty string.
      if (poll(&p, 1, quiet_ms) <= 0) break;
      ssize_t n = ::read(peer_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

  int peer_ = -1;
};

TEST_F(SpawnTest, TrueOnlyForExitStatusZero) {
  EXPECT_TRUE(od_spawn("true"));
  EXPECT_FALSE(od_spawn("false"));
  EXPECT_FALSE(od_spawn("sh -c exit\\ 3"));
  EXPECT_FALSE(od_spawn("vnx-no-such-program-here"));
  // Neither an empty command nor one of blanks alone holds a word to run, and both count as
  // failure.
  EXPECT_FALSE(od_spawn(""));
  EXPECT_FALSE(od_spawn("   "));
}

TEST_F(SpawnTest, ChildTalksToTheCallerOverTheLine) {
  // The bytes wait in the socket until the child starts. head stops after five, so it needs no end
  // of file from the caller.
  ASSERT_EQ(5, ::write(peer_, "hello", 5));
  EXPECT_TRUE(od_spawn("head -c 5"));
  EXPECT_EQ("hello", received());
}

TEST_F(SpawnTest, EveryWordIsOneArgument) {
  // printf repeats its format for each argument left over, so every pair of brackets is one
  // argument: seven words, seven pairs. Runs of blanks separate words, and no shell expands $HOME,
  // `id` or *.
  EXPECT_TRUE(od_spawn("printf   [%s]   a;b  |c $HOME \"q\" `id` -rf *  "));
  EXPECT_EQ("[a;b][|c][$HOME][\"q\"][`id`][-rf][*]", received());
}

TEST_F(SpawnTest, LineKindIsInTheEnvironment) {
  struct Case {
    OdLineKind kind;
    int telnet;
    const char* word;
  } cases[] = {
      {kLineSocket, 1, "telnet\n"},
      {kLineSocket, 0, "raw\n"},
      {kLineStdio, 0, "raw\n"},
      {kLineSerial, 0, "raw\n"},
      {kLineLocal, 0, "local\n"},
  };
  for (const Case& c : cases) {
    // Only the setting changes; the real line stays the socket pair, so the answer still arrives
    // at peer_ for every kind.
    od_control.line_kind = c.kind;
    od_control.telnet = static_cast<uint8_t>(c.telnet);
    EXPECT_TRUE(od_spawn("printenv VNX_LINE"));
    EXPECT_EQ(c.word, received()) << c.word;
  }
}

TEST_F(SpawnTest, OutputIsFlushedBeforeAndTheAttributeForgottenAfter) {
  od_disp_str("before|");
  // A known attribute is planted so that its reset shows. The child may have changed the colours,
  // so the old value can't be relied on afterwards.
  odk::current_attr() = 0x1F;
  EXPECT_TRUE(od_spawn("printf after"));
  EXPECT_EQ("before|after", received());
  EXPECT_EQ(odk::kAttrUnknown, odk::current_attr());
}

TEST_F(SpawnTest, ChildGetsOnlyTheThreeStandardDescriptorsAndItsStatusPipe) {
  int stray = open("/dev/null", O_RDONLY);  // inheritable, yet must not reach the child
  ASSERT_GE(stray, 3);
  // ls holds one descriptor of its own for the directory it reads.
  EXPECT_TRUE(od_spawn("ls /proc/self/fd"));
  // 0 to 2 are the standard three, 3 is the status pipe and 4 is the directory ls has open; a
  // further number would be a leaked descriptor.
  EXPECT_EQ("0\n1\n2\n3\n4\n", received());
  EXPECT_TRUE(od_spawn("printenv VNX_STATUS_FD"));
  EXPECT_EQ("3\n", received());
  EXPECT_TRUE(od_spawn("readlink /proc/self/fd/3"));
  EXPECT_EQ(0u, received().find("pipe:"));
  close(stray);
}

TEST_F(SpawnTest, ChildHasItsOwnProcessGroup) {
  // Field 1 of stat is the process id and field 5 its group, equal only in a group leader. The awk
  // program has no blanks because od_spawn would split it there.
  EXPECT_TRUE(od_spawn("awk {print($1==$5)} /proc/self/stat"));
  EXPECT_EQ("1\n", received());
}

TEST_F(SpawnTest, ChildStartsWithNoSignalBlockedOrIgnored) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGHUP);
  sigaddset(&block, SIGTERM);
  // Blocked and ignored signals both pass through fork and exec, so the child shows zero masks
  // only if od_spawn clears them.
  sigprocmask(SIG_BLOCK, &block, &old);
  void (*old_pipe)(int) = signal(SIGPIPE, SIG_IGN);
  EXPECT_TRUE(od_spawn("grep -E ^Sig(Blk|Ign) /proc/self/status"));
  EXPECT_EQ("SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n", received());
  signal(SIGPIPE, old_pipe);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

TEST_F(SpawnTest, StandardErrorNeverJoinsTheLine) {
  // The door's standard error is the caller's line itself.
  int saved = dup(2);
  // With descriptor 2 now a copy of the line's output, the complaint from ls would reach the
  // caller if the child simply inherited it.
  dup2(odk::line()->out_fd(), 2);
  EXPECT_FALSE(od_spawn("ls /vnx-no-such-dir"));
  dup2(saved, 2);
  close(saved);
  EXPECT_EQ("", received());
}

TEST_F(SpawnTest, StandardErrorKeptWhenItIsNotTheLine) {
  char path[] = "/tmp/vnxspawnerr.XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  int saved = dup(2);
  dup2(fd, 2);
  EXPECT_FALSE(od_spawn("ls /vnx-no-such-dir"));
  dup2(saved, 2);
  close(saved);
  close(fd);
  std::ifstream f(path);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  unlink(path);
  // Only the directory's name is looked for, since the wording around it differs between versions
  // of ls.
  EXPECT_NE(std::string::npos, text.find("vnx-no-such-dir"));
  EXPECT_EQ("", received());
}

TEST_F(SpawnTest, WhatTheChildLeftUnreadIsNotTakenForKeys) {
  // true reads nothing, so all three bytes are still in the socket when it exits; unless they are
  // discarded, od_get_key would return the first O.
  ASSERT_EQ(3, ::write(peer_, "OO\r", 3));
  EXPECT_TRUE(od_spawn("true"));
  EXPECT_EQ(0, od_get_key(false));
}

// A scratch directory that goes away with the test, for scripts to run.
class ScratchDir : public support::TempDir {
 public:
  void script(const std::string& name, const std::string& body) const {
    std::string p = file(name);
    // The temporary stream closes at the end of this statement; Linux refuses to execute a file
    // still open for writing.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    chmod(p.c_str(), 0755);
  }
};

// Restores PATH and the working directory.
class EnvGuard {
 public:
  EnvGuard() {
    const char* p = std::getenv("PATH");
    // Copied into a string, because a later setenv may invalidate the pointer getenv returned.
    path_ = p != nullptr ? p : "";
    char buf[4096];
    cwd_ = getcwd(buf, sizeof buf) != nullptr ? buf : "/";
  }
  ~EnvGuard() {
    setenv("PATH", path_.c_str(), 1);
    if (chdir(cwd_.c_str()) != 0) {
    }
  }

 private:
  std::string path_;
  std::string cwd_;
};

TEST_F(SpawnTest, ProgramIsFoundOnAbsolutePathEntriesOnly) {
  EnvGuard guard;
  ScratchDir dir;
  dir.script("vnx-probe-path", "printf found");
  setenv("PATH", (dir.path() + ":/usr/bin:/bin").c_str(), 1);
  EXPECT_TRUE(od_spawn("vnx-probe-path"));
  EXPECT_EQ("found", received());

  // A relative entry would run files from the working directory.
  ASSERT_EQ(0, chdir(dir.path().c_str()));
  setenv("PATH", ".:/usr/bin:/bin", 1);
  EXPECT_FALSE(od_spawn("vnx-probe-path"));
  // An empty PATH entry traditionally means the working directory, which now holds the script, so
  // it must be skipped just as "." is.
  setenv("PATH", ":/usr/bin:/bin", 1);
  EXPECT_FALSE(od_spawn("vnx-probe-path"));
  EXPECT_EQ("", received());
}

TEST_F(SpawnTest, ProgramBesideTheExecutableComesBeforePath) {
  EnvGuard guard;
  ScratchDir dir;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = '\0';
  std::string beside = std::string(exe).substr(0, std::string(exe).rfind('/')) +
                       "/vnx-probe-beside";
  // Two scripts share one name but print different words, so the output tells which was chosen.
  std::ofstream(beside) << "#!/bin/sh\nprintf beside\n";
  chmod(beside.c_str(), 0755);
  dir.script("vnx-probe-beside", "printf path");
  setenv("PATH", (dir.path() + ":/usr/bin:/bin").c_str(), 1);
  EXPECT_TRUE(od_spawn("vnx-probe-beside"));
  // The executable's directory is no scratch directory, so the probe is removed by hand.
  unlink(beside.c_str());
  EXPECT_EQ("beside", received());
}

}  // namespace

namespace {

TEST(SpawnOnAClosedLine, RunsNothing) {
  // A line that has no descriptors to hand over (one already hung up).
  support::FakeState closed;
  closed.drop_when_empty = true;
  closed.writes_fail = true;
  od_control.user_timelimit = 60;
  odk::start_for_testing(std::make_unique<support::FakeLine>(&closed), nullptr);
  char path[] = "/tmp/vnxspawnclosed.XXXXXX";
  int fd = mkstemp(path);
  close(fd);
  // mkstemp gives an unused name; with the file removed again, only a touch that really ran could
  // bring it back.
  unlink(path);
  EXPECT_FALSE(od_spawn((std::string("touch ") + path).c_str()));
  struct stat st;
  EXPECT_NE(0, stat(path, &st)) << "the program ran";
  odk::reset_for_testing();
}

}  // namespace
