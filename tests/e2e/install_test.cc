// Installing from the build directory, and the Debian package built there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Makes the package into `dir`: its path, or "" with cpack's words in *out.
std::string make_package(const TempDir& dir, std::string* out) {
  if (sh("cpack -G DEB -B " + dir.path(), out) != 0) return "";
  std::string deb;
  if (sh("ls " + dir.path() + "/vornix_*.deb", &deb) != 0) return "";
  return deb.substr(0, deb.find('\n'));
}

TEST(Install, PutsTheProgramsAndManualPagesWhereASysopLooks) {
  if (!have("cmake")) GTEST_SKIP() << "no cmake";
  TempDir prefix;
  std::string out;
  ASSERT_EQ(sh("cmake --install . --prefix " + prefix.path(), &out), 0) << out;
  for (const char* f : {"bin/vnx", "bin/vnxcfg", "bin/vornix-setup", "share/doc/vornix/guide.md",
                        "share/doc/vornix/copyright", "share/doc/vornix/changelog.gz",
                        "share/vornix/VNX.ANS", "share/vornix/VNX.ASC", "share/vornix/VNXOFF.ANS",
                        "share/vornix/VNXOFF.ASC", "share/vornix/VNXHLP.ANS",
                        "share/vornix/VNXHLP.ASC"}) {
    EXPECT_TRUE(support::file_exists(prefix.file(f))) << f;
  }
  // The manual pages, compressed, read back as written.
  for (const char* page : {"vnx", "vnxcfg", "dsz", "vornix-setup"}) {
    std::string text;
    std::string gz = prefix.file(std::string("share/man/man1/") + page + ".1.gz");
    EXPECT_EQ(sh("gzip -dc " + gz, &text), 0) << gz;
    EXPECT_EQ(text, support::read_file(std::string(VNX_SOURCE_DIR) + "/docs/" + page + ".1"))
        << page;
  }
  if (support::file_exists(support::program("dsz"))) {
    EXPECT_TRUE(support::file_exists(prefix.file("bin/dsz")));
  }
  std::vector<std::string> vnx = support::run_words(prefix.file("bin/vnx"));
  vnx.push_back("-help");
  EXPECT_EQ(support::run_piped(vnx[0], {vnx.begin() + 1, vnx.end()}, prefix.path(), "", &out), 0);
  EXPECT_NE(out.find("-watch"), std::string::npos) << out;
}

TEST(Install, DebianPackageDependsOnLrzsz) {
  if (!have("cpack") || !have("dpkg-deb")) GTEST_SKIP() << "no cpack or dpkg-deb";
  TempDir out_dir;
  std::string out;
  const std::string deb = make_package(out_dir, &out);
  ASSERT_NE(deb, "") << out;
  std::string depends;
  ASSERT_EQ(sh("dpkg-deb -f " + deb + " Depends", &depends), 0);
  EXPECT_NE(depends.find("lrzsz"), std::string::npos) << depends;
  std::string contents;
  ASSERT_EQ(sh("dpkg-deb -c " + deb, &contents), 0);
  for (const char* f : {"./usr/bin/vnx", "./usr/bin/vnxcfg", "./usr/bin/vornix-setup",
                        "./usr/share/man/man1/vnx.1.gz", "./usr/share/man/man1/vnxcfg.1.gz",
                        "./usr/share/man/man1/dsz.1.gz", "./usr/share/vornix/VNX.ANS",
                        "./usr/share/doc/vornix/copyright", "./usr/share/lintian/overrides/vornix"}) {
    EXPECT_NE(contents.find(f), std::string::npos) << f << "\n" << contents;
  }
  if (support::file_exists(support::program("dsz"))) {
    EXPECT_NE(contents.find("./usr/bin/dsz"), std::string::npos) << contents;
  }
}

// The package says the machine its programs are built for (a cross
// build's is not the build machine's), and depends on the libraries under
// the names that machine's packages have.
TEST(Install, DebianPackageIsForTheMachineItsProgramsRunOn) {
  if (!have("cpack") || !have("dpkg-deb") || !have("readelf")) {
    GTEST_SKIP() << "no cpack, dpkg-deb or readelf";
  }
  TempDir out_dir;
  std::string out;
  const std::string deb = make_package(out_dir, &out);
  ASSERT_NE(deb, "") << out;
  std::string arch;
  ASSERT_EQ(sh("dpkg-deb -f " + deb + " Architecture", &arch), 0);
  EXPECT_EQ(arch, std::string(VNX_PACKAGE_ARCH) + "\n");
  EXPECT_NE(deb.find(std::string("_") + VNX_PACKAGE_ARCH + ".deb"), std::string::npos) << deb;

  // What readelf says of a program built for each architecture.
  struct Machine {
    const char* arch;
    std::vector<const char*> says;
  };
  const Machine machines[] = {
      {"amd64", {"Advanced Micro Devices X86-64"}},
      {"arm64", {"AArch64"}},
      {"armhf", {"ARM", "hard-float ABI"}},  // not armel's soft float
  };
  const TempDir root;
  ASSERT_EQ(sh("dpkg-deb -x " + deb + " " + root.path(), &out), 0) << out;
  bool known = false;
  for (const Machine& m : machines) {
    if (arch != std::string(m.arch) + "\n") continue;
    known = true;
    for (const char* p : {"vnx", "vnxcfg", "dsz"}) {
      std::string header;
      ASSERT_EQ(sh("readelf -h " + root.file(std::string("usr/bin/") + p), &header), 0) << p;
      for (const char* said : m.says) EXPECT_NE(header.find(said), std::string::npos) << p << "\n" << header;
    }
  }
  EXPECT_TRUE(known) << arch;

  std::string depends;
  ASSERT_EQ(sh("dpkg-deb -f " + deb + " Depends", &depends), 0);
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  EXPECT_EQ(depends.find("-cross"), std::string::npos) << depends;
  EXPECT_EQ(depends.find(':'), std::string::npos) << depends;
}

// The package as lintian judges it, pedantic tags and all: no error, no
// warning, no informational or pedantic tag.  What it overrides carries
// its reason in the package.
TEST(Install, DebianPackageIsLintianClean) {
#ifdef VORNIX_SANITIZE
  GTEST_SKIP() << "the sanitizer build's programs are not the ones a package ships";
#endif
  if (!have("cpack") || !have("dpkg-deb")) GTEST_SKIP() << "no cpack or dpkg-deb";
  if (!have("lintian")) GTEST_SKIP() << "no lintian (scripts/install-deps installs it)";
  TempDir out_dir;
  std::string out;
  ASSERT_EQ(sh("cpack -G DEB -B " + out_dir.path(), &out), 0) << out;
  std::string report;
  const std::string lintian =
      "lintian -EvIL +pedantic --color never " + out_dir.path() + "/vornix_*.deb";
  EXPECT_EQ(sh(lintian + " --fail-on error,warning 2>&1", &report), 0) << report;
  std::string findings;
  std::string::size_type at = 0;
  while (at < report.size()) {
    std::string::size_type end = report.find('\n', at);
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(at, end - at);
    // Errors and warnings, and the informational and pedantic tags too:
    // the hardening flags and the stripped sections show only there.
    for (const char* kind : {"E: ", "W: ", "I: ", "P: "}) {
      if (line.compare(0, 3, kind) == 0) findings += line + "\n";
    }
    at = end + 1;
  }
  EXPECT_EQ(findings, "") << report;
  // The overridden tags, each with its reason, show that lintian read the
  // package and its overrides.
  std::string overridden;
  sh(lintian + " --show-overrides 2>&1", &overridden);
  EXPECT_NE(overridden.find("O: vornix: "), std::string::npos) << overridden;
}

}  // namespace
