// Installing from the build directory, and the Debian package built there.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using support::TempDir;

// Runs a shell command in the build directory; its status, output in *out.
int sh(const std::string& command, std::string* out) {
  return support::run_piped("/bin/sh", {"-c", command}, VNX_BIN_DIR, "", out);
}

bool have(const char* program) {
  std::string out;
  return sh(std::string("command -v ") + program, &out) == 0;
}

TEST(Install, PutsTheProgramsAndManualPagesWhereASysopLooks) {
  if (!have("cmake")) GTEST_SKIP() << "no cmake";
  TempDir prefix;
  std::string out;
  ASSERT_EQ(sh("cmake --install . --prefix " + prefix.path(), &out), 0) << out;
  for (const char* f : {"bin/vnx", "bin/vnxcfg", "share/man/man1/vnx.1",
                        "share/man/man1/vnxcfg.1", "share/doc/vornix/guide.md"}) {
    EXPECT_TRUE(support::file_exists(prefix.file(f))) << f;
  }
  if (support::file_exists(support::program("dsz"))) {
    EXPECT_TRUE(support::file_exists(prefix.file("bin/dsz")));
  }
  EXPECT_EQ(support::run_piped(prefix.file("bin/vnx"), {"-help"}, prefix.path(), "", &out), 0);
  EXPECT_NE(out.find("-watch"), std::string::npos) << out;
}

TEST(Install, DebianPackageDependsOnLrzsz) {
  if (!have("cpack") || !have("dpkg-deb")) GTEST_SKIP() << "no cpack or dpkg-deb";
  TempDir out_dir;
  std::string out;
  ASSERT_EQ(sh("cpack -G DEB -B " + out_dir.path(), &out), 0) << out;
  std::string deb;
  ASSERT_EQ(sh("ls " + out_dir.path() + "/vornix_*.deb", &deb), 0) << deb;
  deb = deb.substr(0, deb.find('\n'));
  std::string depends;
  ASSERT_EQ(sh("dpkg-deb -f " + deb + " Depends", &depends), 0);
  EXPECT_NE(depends.find("lrzsz"), std::string::npos) << depends;
  std::string contents;
  ASSERT_EQ(sh("dpkg-deb -c " + deb, &contents), 0);
  for (const char* f : {"./usr/bin/vnx", "./usr/bin/vnxcfg", "./usr/share/man/man1/vnx.1",
                        "./usr/share/man/man1/vnxcfg.1"}) {
    EXPECT_NE(contents.find(f), std::string::npos) << f << "\n" << contents;
  }
  if (support::file_exists(support::program("dsz"))) {
    EXPECT_NE(contents.find("./usr/bin/dsz"), std::string::npos) << contents;
  }
}

}  // namespace
