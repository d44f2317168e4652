// vornix-setup: a door directory in one command, the sample screens it
// copies, and the BBS entries it prints.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ansi.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using support::Caller;
using support::Link;
using support::Options;
using support::TempDir;

const std::string kScreens = std::string(VNX_SOURCE_DIR) + "/setup/screens/";

std::string me() {
  const passwd* pw = getpwuid(getuid());
  return pw != nullptr ? pw->pw_name : "";
}

// Runs vornix-setup with `args`; its status, and its output in *out.
int setup(const std::vector<std::string>& args, std::string* out) {
  return support::run_piped(support::program("vornix-setup"), args, "/", "", out);
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(Setup, MakesADoorDirectoryTheDoorRunsIn) {
  TempDir base;
  const std::string dir = base.file("door");
  std::string out;
  ASSERT_EQ(setup({"--user", me(), dir}, &out), 0) << out;

  EXPECT_EQ(support::read_file(dir + "/VNXCFG.DAT"), support::default_config());
  for (const char* s : {"VNX.ANS", "VNX.ASC", "VNXOFF.ANS", "VNXOFF.ASC"}) {
    EXPECT_EQ(support::read_file(dir + "/" + s), support::read_file(kScreens + s)) << s;
    EXPECT_EQ(mode_of(dir + "/" + s), 0644u) << s;
  }
  // The help screen would replace the door's own help topics: only on request.
  EXPECT_FALSE(support::file_exists(dir + "/VNXHLP.ANS"));
  EXPECT_EQ(mode_of(dir), 0755u);
  // Just these (and the editor's hidden lock file), each one the door
  // keeps out of its file traffic (tests/door/setup_files_test.cc).
  std::string listing;
  ASSERT_EQ(support::run_piped("/bin/ls", {dir}, "/", "", &listing, {"LC_ALL=C"}), 0);
  EXPECT_EQ(listing, "VNX.ANS\nVNX.ASC\nVNXCFG.DAT\nVNXOFF.ANS\nVNXOFF.ASC\nvnx.sh\n");
  EXPECT_EQ(mode_of(dir + "/vnx.sh"), 0755u);

  // Every BBS's entry, with this directory and this vnx filled in.
  char vnx[4096];
  ASSERT_NE(realpath(support::program("vnx").c_str(), vnx), nullptr);
  char real_dir[4096];
  ASSERT_NE(realpath(dir.c_str(), real_dir), nullptr);
  const std::string d = real_dir;
  const std::string v = vnx;
  for (const std::string& line : {
           "Start-up Directory          " + d,                   // Synchronet
           "Command Line                " + v + " %f",           //
           "Data                        " + d + "/vnx.sh %P",  // Mystic
           "cmd: " + v,                                          // ENiGMA
           "cwd: " + d,                                          //
           "cd " + d + " && " + v + " %R -socket %H",            // WWIV
           d + "/vnx.sh /opt/talisman/temp/NODE/door32.sys -socket SOCKET",  // Talisman
       }) {
    EXPECT_TRUE(contains(out, line)) << line << "\n" << out;
  }

  // The door runs through the wrapper, from anywhere, and shows the sample
  // start-up screen without its SAUCE record.
  TempDir node;
  support::write_file(node.file("DOOR32.SYS"), support::door32(2, 3, "Jane", 30, 1));
  Options o;
  o.env = {"VNX_CONSOLE_DIR=" + base.file("consoles")};
  Caller door(dir + "/vnx.sh", {node.file("DOOR32.SYS")}, node.path(), o);
  ASSERT_TRUE(door.expect("Press Any Key")) << door.output();
  EXPECT_TRUE(contains(door.output(), "V O R N I X")) << door.output();
  EXPECT_FALSE(contains(door.output(), "SAUCE00"));
  door.send("k");
  ASSERT_TRUE(door.expect("Press any key")) << door.output();  // no return slips
  door.send("k");
  ASSERT_TRUE(door.expect("Command")) << door.output();
  door.send("G");
  EXPECT_EQ(door.wait_exit(), 10);
  EXPECT_TRUE(contains(door.output(), "Thank you for calling Vornix")) << door.output();
}

TEST(Setup, NeverReplacesAFileThatIsThere) {
  TempDir dir;
  // The sysop's own files, one of them in other letters.
  support::write_file(dir.file("VNXCFG.DAT"), "the sysop's configuration");
  support::write_file(dir.file("vnx.ans"), "the sysop's screen");
  support::write_file(dir.file("vnx.sh"), "the sysop's wrapper");
  std::string out;
  ASSERT_EQ(setup({"--user", me(), "--help-screen", dir.path()}, &out), 0) << out;
  EXPECT_EQ(support::read_file(dir.file("VNXCFG.DAT")), "the sysop's configuration");
  EXPECT_EQ(support::read_file(dir.file("vnx.ans")), "the sysop's screen");
  EXPECT_EQ(support::read_file(dir.file("vnx.sh")), "the sysop's wrapper");
  EXPECT_FALSE(support::file_exists(dir.file("VNX.ANS")));
  EXPECT_TRUE(contains(out, "kept   " + dir.file("vnx.ans"))) << out;
  EXPECT_EQ(support::read_file(dir.file("VNXHLP.ASC")), support::read_file(kScreens + "VNXHLP.ASC"));

  // A second run over the finished directory changes nothing.
  support::write_file(dir.file("VNX.ASC"), "changed by the sysop");
  std::string again;
  ASSERT_EQ(setup({"--user", me(), "--help-screen", dir.path()}, &again), 0) << again;
  EXPECT_EQ(support::read_file(dir.file("VNX.ASC")), "changed by the sysop");
  EXPECT_FALSE(contains(again, "made ")) << again;
}

// A directory with blanks and quotes in its name: the wrapper and the
// shell command lines it prints quote it.
TEST(Setup, AwkwardDirectoryNamesAreQuoted) {
  TempDir base;
  const std::string dir = base.file("door dir's");
  std::string out;
  ASSERT_EQ(setup({"--user", me(), dir}, &out), 0) << out;
  char real_dir[4096];
  ASSERT_NE(realpath(dir.c_str(), real_dir), nullptr);
  std::string quoted = std::string(real_dir);
  quoted.replace(quoted.find('\''), 1, "'\\''");
  EXPECT_TRUE(contains(out, "cd '" + quoted + "' && ")) << out;
  std::string usage;
  EXPECT_EQ(support::run_piped(dir + "/vnx.sh", {"-help"}, "/", "", &usage), 0) << usage;
  EXPECT_TRUE(contains(usage, "-watch")) << usage;
  std::string wrapper = support::read_file(dir + "/vnx.sh");
  EXPECT_TRUE(contains(wrapper, "cd '" + quoted + "' || exit 0")) << wrapper;
}

TEST(Setup, RefusesWhatItCannotDo) {
  TempDir base;
  support::write_file(base.file("plain"), "a file");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"no directory", {"--user", me()}, 2, "usage"},
      {"two directories", {"--user", me(), base.file("a"), base.file("b")}, 2, "usage"},
      {"unknown option", {"--user", me(), "--force", base.file("a")}, 2, "unknown option --force"},
      {"a file in the way", {"--user", me(), base.file("plain")}, 1, "is not a directory"},
      {"no such user", {"--user", "no-such-user-here", base.file("a")}, 1, "user"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(setup(c.args, &out), c.status) << c.name << "\n" << out;
    EXPECT_TRUE(contains(out, c.says)) << c.name << "\n" << out;
  }
  EXPECT_FALSE(support::file_exists(base.file("a")));
  if (getuid() == 0) {
    std::string out;
    EXPECT_EQ(setup({base.file("a")}, &out), 1) << out;
    EXPECT_TRUE(contains(out, "--user")) << out;
  }
}

// Run as root, the directory and every file belong to the BBS's user, who
// can go on working there.
TEST(Setup, AsRootGivesTheFilesToTheBbsUser) {
  if (getuid() != 0) GTEST_SKIP() << "needs root";
  const passwd* pw = getpwnam("nobody");
  if (pw == nullptr) GTEST_SKIP() << "no user nobody";
  TempDir base;
  chmod(base.path().c_str(), 0755);
  const std::string dir = base.file("door");
  std::string out;
  ASSERT_EQ(setup({"--user", "nobody", dir}, &out), 0) << out;
  for (const char* f : {"", "/VNXCFG.DAT", "/VNX.ANS", "/VNXOFF.ASC", "/vnx.sh"}) {
    struct stat st;
    ASSERT_EQ(stat((dir + f).c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_uid, pw->pw_uid) << f;
  }
  // The editor's lock file too, so the user's vnxcfg can take it.
  struct stat st;
  if (stat((dir + "/.VNXCFG.DAT.lock").c_str(), &st) == 0) {
    EXPECT_EQ(st.st_uid, pw->pw_uid);
  }
}

// The sample screens as shipped: each ANSI screen ends in a SAUCE record
// that describes it, and its plain twin has the same words in 7-bit ASCII.
TEST(Setup, SampleScreensCarrySauceAndAPlainTwin) {
  for (const char* name : {"VNX", "VNXOFF", "VNXHLP"}) {
    std::string ans = support::read_file(kScreens + name + ".ANS");
    std::string asc = support::read_file(kScreens + name + ".ASC");
    ASSERT_GT(ans.size(), 129u) << name;
    const std::string sauce = ans.substr(ans.size() - 128);
    EXPECT_EQ(sauce.compare(0, 7, "SAUCE00"), 0) << name;
    EXPECT_EQ(ans[ans.size() - 129], '\x1a') << name;
    uint32_t size = 0;
    std::memcpy(&size, sauce.data() + 90, 4);  // little-endian, as is this machine
    EXPECT_EQ(size, ans.size() - 129) << name;
    EXPECT_EQ(sauce[94], 1) << name << ": character data";
    EXPECT_EQ(sauce[95], 1) << name << ": ANSI";
    EXPECT_EQ(static_cast<unsigned char>(sauce[96]), 80) << name << ": 80 columns";

    // Words of the ANSI screen: colour sequences and CP437 frames out.
    std::string art = support::strip_ansi(ans.substr(0, size));
    auto words = [](const std::string& text) {
      std::vector<std::string> w;
      std::string cur;
      for (unsigned char c : text) {
        bool frame = c >= 0x80 || c == '|' || c == '+' || c == '=' || c <= ' ';
        bool rule = c == '-' && (cur.empty() || cur.back() == '-');
        if (frame || rule) {
          if (!cur.empty() && cur.find_first_not_of('-') != std::string::npos) w.push_back(cur);
          cur.clear();
        } else {
          cur.push_back(static_cast<char>(c));
        }
      }
      if (!cur.empty()) w.push_back(cur);
      return w;
    };
    EXPECT_EQ(words(art), words(asc)) << name;
    for (unsigned char c : asc) {
      EXPECT_TRUE(c == '\r' || c == '\n' || (c >= ' ' && c < 0x7f)) << name << ": " << int(c);
    }
    EXPECT_EQ(asc.find('\x1b'), std::string::npos) << name;
  }
}

}  // namespace
