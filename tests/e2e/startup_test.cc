// The door started as a BBS starts it: drop file, configuration, the
// caller's line, the start-up screens and the ways out.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using support::Caller;
using support::Link;
using support::Options;
using support::TempDir;

const char kPlainPress[] = "\n\r Press Any Key To Continue";

// A working directory holding a drop file and the default configuration.
struct Node {
  explicit Node(int emulation = 1, bool config = true, int minutes = 60) {
    support::write_file(dir.file("DOOR32.SYS"),
                        support::door32(2, 3, "Jane Caller", minutes, emulation));
    if (config) support::write_file(dir.file("VNXCFG.DAT"), support::default_config());
  }
  TempDir dir;
};

TEST(Startup, ReservedOptionsEndAtOnceWithErrorlevel20) {
  const std::vector<std::vector<std::string>> lines = {
      {"DROPDIR", "-m"}, {"DROPDIR", "-x", "/O"}, {"xM"}, {"-o"}, {"/m", "DROPDIR"}};
  for (const auto& args : lines) {
    TempDir dir;  // nothing in it: neither drop file nor configuration is read
    std::string out;
    EXPECT_EQ(support::run_piped(support::program("vnx"), args, dir.path(), "", &out), 20);
    EXPECT_EQ(out, "\nEmpty Option At This Time....\n") << args[0];
  }
}

TEST(Startup, AnExistingDropDirectoryIsNeverAReservedOption) {
  // "node1" and "/opt/..." have o as their second character.
  Node node(0);
  std::string sub = node.dir.file("node1");
  ASSERT_EQ(system(("mkdir " + sub).c_str()), 0);
  support::write_file(sub + "/DOOR32.SYS", support::door32(0, 0, "Jane", 60, 0));
  std::string out;
  // One key for the start-up prompt, one for the return-slip scan, then G.
  int status =
      support::run_piped(support::program("vnx"), {"node1"}, node.dir.path(), "\r\rg", &out);
  EXPECT_EQ(status, 10);
  EXPECT_NE(out.find("Reading Databases"), std::string::npos);
}

TEST(Startup, HelpPrintsUsageAndTouchesNothing) {
  TempDir dir;
  std::string out;
  EXPECT_EQ(support::run_piped(support::program("vnx"), {"-help"}, dir.path(), "", &out), 0);
  EXPECT_NE(out.find("usage:"), std::string::npos);
}

TEST(Startup, MissingConfigurationNamesTheSystemAndEndsWith20) {
  Node node(1, false);
  support::write_file(node.dir.file("DOOR32.SYS"),
                      support::door32(2, 3, "Jane", 60, 1, 1, "Caf\xFF Board"));
  Caller c(support::program("vnx"), {node.dir.path()}, node.dir.path());
  EXPECT_TRUE(c.expect("\n\r File was not found!!! Alert System Operator..."));
  // The plain form with no colour before it; 0xFF doubled on the telnet line.
  EXPECT_TRUE(c.expect("\n\r Returning To Caf\xFF\xFF Board"));
  // The only escape sequences are the character-set question an ANSI
  // caller is asked at start-up and its erasure.
  std::string out = c.output();
  const std::string probe = "\r\xC3\xA9\x1b[6n\r  \r";
  ASSERT_EQ(out.compare(0, probe.size(), probe), 0);
  EXPECT_EQ(out.find('\x1b', probe.size()), std::string::npos);
  EXPECT_EQ(c.wait_exit(), 20);
  EXPECT_FALSE(c.line_closed()) << "the caller goes back to the BBS";
}

TEST(Startup, ColourFormOverATelnetSocket) {
  Node node(1);
  Caller c(support::program("vnx"), {node.dir.path()}, node.dir.path());
  ASSERT_TRUE(c.expect("Loading VNX Information Center.."));
  ASSERT_TRUE(c.expect("Press Any Key To Continue\x1b[37m..."));
  EXPECT_EQ(c.output().find(kPlainPress), std::string::npos);
  c.send("\xFF\xFB\x18x");  // a telnet negotiation, then the key
  ASSERT_TRUE(c.expect("Reading Databases"));
  ASSERT_TRUE(c.expect("Checking Requests"));
  ASSERT_TRUE(c.expect("Scanning Return Slips\x1b[37m'\x1b[33ms\x1b[37m..."));
  ASSERT_TRUE(c.expect("Press any key to continue..."));
  c.send(" ");
  c.send("g");  // back to the BBS from the main menu
  EXPECT_EQ(c.wait_exit(), 10);
  EXPECT_FALSE(c.line_closed());
}

TEST(Startup, PlainFormOverStandardInputAndOutput) {
  Node node(0);
  support::write_file(node.dir.file("DOOR32.SYS"), support::door32(0, -1, "Jane", 60, 0));
  Options o;
  o.link = Link::kStdio;
  Caller c(support::program("vnx"), {node.dir.path()}, node.dir.path(), o);
  ASSERT_TRUE(c.expect(std::string("Loading VNX Information Center..") + kPlainPress));
  c.send("\r");
  ASSERT_TRUE(c.expect("\n\r Reading Databases...\n\r Checking Requests..."
                       "\n\r There have been no requests...\n\r Search completed..."
                       "\n\r Scanning Return Slip's..."
                       "\n\r Sorry, no requests for [Jane] have been filled..."
                       "\n\r Press any key to continue..."));
  c.send("\r");
  c.send("g");  // back to the BBS from the main menu
  EXPECT_EQ(c.wait_exit(), 10);
  EXPECT_EQ(c.output().find('\x1b'), std::string::npos) << "a plain caller gets no colour";
}

TEST(Startup, TheKeyAtTheStartPromptIsUsedUpThere) {
  Node node(0);
  Caller c(support::program("vnx"), {node.dir.path()}, node.dir.path());
  ASSERT_TRUE(c.expect(kPlainPress));
  c.send("g");  // a menu key, pressed at the start-up prompt
  ASSERT_TRUE(c.expect("Press any key to continue..."));
  c.drain(300);
  EXPECT_EQ(c.output().find("Command:"), std::string::npos) << "the return-slip scan waits";
  c.send("x");
  ASSERT_TRUE(c.expect(" Command:"));
  c.send("?");  // the menu still answers: the start-up key never reached it
  ASSERT_TRUE(c.expect("?\f"));
  ASSERT_TRUE(c.expect(" Command:"));
  c.send("g");
  EXPECT_EQ(c.wait_exit(), 10);
}

TEST(Startup, StartScreenPicksTheCallersVariantAndLeavesSauceOut) {
  Node node(1);
  support::write_file(node.dir.file("vnx.ans"), "ANSI SCREEN\r\n\x1aSAUCE-COMMENT" +
                                                   std::string(128 - 7, ' ').insert(0, "SAUCE00"));
  support::write_file(node.dir.file("VNX.ASC"), "ASCII SCREEN\r\n");
  Caller c(support::program("vnx"), {node.dir.path()}, node.dir.path());
  ASSERT_TRUE(c.expect("ANSI SCREEN\r\n"));
  ASSERT_TRUE(c.expect("Press Any Key"));
  EXPECT_EQ(c.output().find("SAUCE"), std::string::npos);
  EXPECT_EQ(c.output().find("ASCII SCREEN"), std::string::npos);
  c.send("  ");
  c.send("g");  // back to the BBS from the main menu
  EXPECT_EQ(c.wait_exit(), 10);
}

TEST(Startup, CarrierDroppedAtTheKeyPromptEndsWithErrorlevel1) {
  Node node(1);
  Caller c(support::program("vnx"), {node.dir.path()}, node.dir.path());
  ASSERT_TRUE(c.expect("Press Any Key"));
  c.hang_up();
  EXPECT_EQ(c.wait_exit(), 1);
}

TEST(Startup, HangUpSignalFromTheBbsEndsWithErrorlevel1) {
  Node node(1);
  Caller c(support::program("vnx"), {node.dir.path()}, node.dir.path());
  ASSERT_TRUE(c.expect("Press Any Key"));
  kill(c.pid(), SIGHUP);
  EXPECT_EQ(c.wait_exit(), 1);
}

TEST(Startup, TimeUsedUpEndsWithErrorlevel3AndKeepsTheLine) {
  Node node(1);
  // DOOR.SYS carries seconds left: three of them.
  std::string door_sys = "COM0:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nN\r\nY\r\nY\r\nJane Caller\r\n";
  for (int line = 11; line <= 17; ++line) door_sys += "1\r\n";
  door_sys += "3\r\n1\r\nGR\r\n24\r\n";
  unlink(node.dir.file("DOOR32.SYS").c_str());
  support::write_file(node.dir.file("DOOR.SYS"), door_sys);
  Options o;
  o.link = Link::kStdio;
  Caller c(support::program("vnx"), {node.dir.path()}, node.dir.path(), o);
  ASSERT_TRUE(c.expect("Press Any Key"));
  EXPECT_TRUE(c.expect("1 minute left"));
  EXPECT_TRUE(c.expect("Your time is up", 15000));
  EXPECT_EQ(c.wait_exit(), 3);
}

TEST(Startup, InactivityDropsTheLineWithErrorlevel4) {
  Node node(1);
  Caller c(support::program("vnx"), {node.dir.path(), "-idle", "2"}, node.dir.path());
  ASSERT_TRUE(c.expect("Press Any Key"));
  EXPECT_TRUE(c.expect("Are you still there?", 5000));
  EXPECT_TRUE(c.expect("disconnecting", 5000));
  EXPECT_EQ(c.wait_exit(), 4);
  EXPECT_TRUE(c.line_closed()) << "inactivity drops the line";
}

TEST(Startup, UnreadableDropFileEndsWithErrorlevel0AndAReason) {
  const std::vector<std::string> drops = {"", "1\r\n", std::string("\0\0\xff\xfe", 4)};
  for (const std::string& text : drops) {
    TempDir dir;
    support::write_file(dir.file("VNXCFG.DAT"), support::default_config());
    if (!text.empty()) support::write_file(dir.file("DOOR32.SYS"), text);
    Caller c(support::program("vnx"), {dir.path()}, dir.path());
    EXPECT_EQ(c.wait_exit(), 0);
    std::string err = c.stderr_text();
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_EQ(c.output(), "") << "nothing reaches the line";
  }
}

// A DOOR32.SYS handle that is not the open socket or terminal its comm
// type says: the caller is taken on standard input and output, and
// standard error says why.  Handle 0 (what Mystic writes) and comm type 0
// mean standard input and output already and say nothing.
TEST(Startup, HandleThatIsNoSocketFallsBackToStandardIo) {
  struct Case {
    int comm_type;
    int handle;
    bool reason;
  } cases[] = {
      {2, 77, true},   // not open
      {1, 77, true},
      {2, 2, true},    // open, but standard error is no socket
      {1, 2, true},    // and no terminal
      {2, 0, false},
      {0, 77, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.comm_type) + " " + std::to_string(k.handle));
    Node node(0);
    support::write_file(node.dir.file("DOOR32.SYS"),
                        support::door32(k.comm_type, k.handle, "Jane", 60, 0));
    Options o;
    o.link = Link::kStdio;
    Caller c(support::program("vnx"), {node.dir.path()}, node.dir.path(), o);
    ASSERT_TRUE(c.expect("Press Any Key"));
    c.send("kk");
    c.send("g");  // back to the BBS from the main menu
    EXPECT_EQ(c.wait_exit(), 10);
    std::string err = c.stderr_text();
    if (k.reason) {
      EXPECT_NE(err.find("DOOR32.SYS"), std::string::npos) << err;
      EXPECT_NE(err.find("handle " + std::to_string(k.handle)), std::string::npos) << err;
      EXPECT_NE(err.find("standard input and output"), std::string::npos) << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

TEST(Startup, LongDropPathIsUsedWhole) {
  Node node(0);
  std::string deep = node.dir.path();
  for (int i = 0; i < 8; ++i) deep += "/a-rather-long-directory-name";
  ASSERT_EQ(system(("mkdir -p " + deep).c_str()), 0);
  support::write_file(deep + "/door32.sys", support::door32(0, 0, "Jane", 60, 0));
  Options o;
  o.link = Link::kStdio;
  Caller c(support::program("vnx"), {deep + "/"}, node.dir.path(), o);
  ASSERT_TRUE(c.expect("Press Any Key"));
  c.send("\r\r");
  c.send("g");  // back to the BBS from the main menu
  EXPECT_EQ(c.wait_exit(), 10);
}

TEST(Startup, ShortConfigurationIsTakenAsItIs) {
  Node node(0);
  support::write_file(node.dir.file("VNXCFG.DAT"), support::default_config().substr(0, 10));
  Options o;
  o.link = Link::kStdio;
  support::write_file(node.dir.file("DOOR32.SYS"), support::door32(0, 0, "Jane", 60, 0));
  Caller c(support::program("vnx"), {node.dir.path()}, node.dir.path(), o);
  ASSERT_TRUE(c.expect("Press Any Key"));
  c.send("\r\r");
  c.send("g");  // back to the BBS from the main menu
  EXPECT_EQ(c.wait_exit(), 10);
}

TEST(Startup, Utf8CallerGetsCodePage437Translated) {
  Node node(1);
  support::write_file(node.dir.file("VNX.ANS"), "\xC4\xB3\xE1\r\n");
  Caller c(support::program("vnx"), {node.dir.path(), "-utf8"}, node.dir.path());
  EXPECT_TRUE(c.expect("\xE2\x94\x80\xE2\x94\x82\xC3\x9F\r\n"));  // ─│ß
  c.send("  ");
  c.send("g");  // back to the BBS from the main menu
  EXPECT_EQ(c.wait_exit(), 10);
}

}  // namespace

namespace {

TEST(Startup, LocalSessionAsksForTheCallersName) {
  support::TempDir dir;
  support::write_file(dir.file("VNXCFG.DAT"), support::default_config());
  support::Options o;
  o.link = support::Link::kPty;
  o.env = {"TERM=xterm", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  support::Caller c(support::program("vnx"), {"-local"}, dir.path(), o);
  ASSERT_TRUE(c.expect("The caller's name: "));
  c.send("Local Larry\r");
  ASSERT_TRUE(c.expect("Press Any Key To Continue"));
  EXPECT_NE(c.output().find("\x1b["), std::string::npos) << "an ANSI console gets colour";
  c.send("x");
  EXPECT_TRUE(c.expect("Scanning Return Slips"));
  ASSERT_TRUE(c.expect("Press any key to continue..."));
  c.send("x");
  c.send("g");  // back to the BBS from the main menu
  EXPECT_EQ(c.wait_exit(), 10);
}

}  // namespace

namespace {

TEST(Startup, ConfigurationThatCannotBeReadIsTreatedAsMissing) {
  support::TempDir dir;
  support::write_file(dir.file("DOOR32.SYS"), support::door32(2, 3, "Jane", 60, 0));
  ASSERT_EQ(mkdir(dir.file("VNXCFG.DAT").c_str(), 0755), 0);
  support::Caller c(support::program("vnx"), {dir.path()}, dir.path());
  EXPECT_TRUE(c.expect("\n\r File was not found!!! Alert System Operator..."));
  EXPECT_EQ(c.wait_exit(), 20);
}

}  // namespace

namespace {

TEST(Startup, ABadCommandLineGetsAReasonAndTheUsageWithoutASession) {
  const struct {
    std::vector<std::string> args;
    const char* reason;  // the first line of standard error holds this
  } cases[] = {
      {{"-local", "-idle", "abc"}, "-idle needs a number of seconds (0: never), not \"abc\""},
      {{"DROP", "-idle", "-5"}, "-idle needs a number of seconds (0: never), not \"-5\""},
      {{"DROP", "-idle"}, "-idle needs a number of seconds"},
      {{"-bogus"}, "unknown option -bogus"},
      {{"DROP", "--frobnicate"}, "unknown option --frobnicate"},
      {{"DROP", "-socket", "three"}, "-socket needs a descriptor number, not \"three\""},
      {{"DROP", "-connect", "70000"}, "-connect needs a port number from 1 to 65535"},
      {{"DROP", "-serial"}, "-serial needs a DEVICE"},
      {{"DROP", "-log"}, "-log needs a FILE"},
  };
  for (const auto& c : cases) {
    // A drop file and a configuration are there: only the command line
    // stops the session.
    support::TempDir dir;
    support::write_file(dir.file("VNXCFG.DAT"), support::default_config());
    ASSERT_EQ(mkdir(dir.file("DROP").c_str(), 0755), 0);
    support::write_file(dir.file("DROP/DOOR32.SYS"), support::door32(0, -1, "Jane", 60, 0));
    support::Options o;
    o.link = support::Link::kStdio;
    support::Caller door(support::program("vnx"), c.args, dir.path(), o);
    EXPECT_EQ(door.wait_exit(), 0) << c.reason;
    std::string err = door.stderr_text();
    std::string first = err.substr(0, err.find('\n'));
    EXPECT_EQ(first.rfind("vnx: ", 0), 0u) << err;
    EXPECT_NE(first.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(err.compare(first.size() + 1, 7, "usage: "), 0) << err;
    EXPECT_EQ(door.output(), "") << "no session: " << c.reason;
  }
}

TEST(Startup, VersionPrintsTheProgramsNameAndVersion) {
  for (const char* option : {"-version", "--version", "-VERSION"}) {
    support::TempDir dir;  // neither drop file nor configuration
    std::string out;
    EXPECT_EQ(support::run_piped(support::program("vnx"), {option}, dir.path(), "", &out), 0);
    EXPECT_EQ(out, "vnx (Vornix) 1.00\n") << option;
  }
}

}  // namespace
