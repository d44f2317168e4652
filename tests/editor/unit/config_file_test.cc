// VNXCFG.DAT as the editor reads and saves it, on a real directory.

#include "editor/config_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/file_lock.h"
#include "common/default_config.h"
#include "editor/vnxcfg.h"
#include "tests/base/base_test_dir.h"
#include "tests/support/file_kinds.h"

namespace {

using base_test::read;
using base_test::write;

// Tests reading, saving and creating VNXCFG.DAT as a raw image of ConfigRecord. The tests call the
// editor's functions on real files and compare whole contents; bytes_of takes the record's memory
// as it lies, so a changed reserved byte shows as well as a changed setting. Refused saves are
// checked twice, by the text of the status and by the old contents still being in place.
std::string bytes_of(const ConfigRecord& c) {
  return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}

class ConfigFile : public base_test::TempDirTest {
 protected:
  std::string file() const { return path("VNXCFG.DAT"); }
};

TEST_F(ConfigFile, ReadsAtMostTheRecordAndZeroFillsAShortFile) {
  const std::string whole = bytes_of(default_config_record());
  const struct {
    const char* what;
    std::string on_disk;
    std::string read;
  } cases[] = {
      {"the record", whole, whole},
      {"ten bytes", whole.substr(0, 10), whole.substr(0, 10) + std::string(238, '\0')},
      {"bytes after the record", whole + "tail", whole},
      {"empty", "", std::string(248, '\0')},
  };
  for (const auto& c : cases) {
    write(file(), c.on_disk);
    ConfigRecord got;
    // A nonzero fill shows up any byte the read leaves untouched: for the ten-byte file, bytes 10
    // to 247 must turn from 0x5A to zero, 238 of them.
    std::memset(&got, 0x5A, sizeof got);
    EXPECT_TRUE(read_config_file(file().c_str(), &got)) << c.what;
    EXPECT_EQ(bytes_of(got), c.read) << c.what;
  }
  std::remove(file().c_str());
  ConfigRecord got;
  EXPECT_FALSE(read_config_file(file().c_str(), &got));
}

TEST_F(ConfigFile, ASaveWhoseLockCannotBeHadIsRefusedWithTheReason) {
  write(file(), "old");
  // The lock's path becomes a link into a directory that does not exist, so opening it fails even
  // if the open may create the file.
  SUPPORT_MAKE_SYMLINK("gone/lock", lock_file_path(file()));
  Status s = write_config_file(file().c_str(), default_config_record(), Replace::kAllowed);
  EXPECT_EQ(s.to_string(), "open " + lock_file_path(file()) + ": No such file or directory");
  EXPECT_EQ(read(file()), "old");
}

TEST_F(ConfigFile, DefaultsAreNeverWrittenOverAFileThatIsThere) {
  write(file(), "the sysop's own");
  Status s = write_config_file(file().c_str(), default_config_record(), Replace::kNever);
  EXPECT_EQ(s.to_string(), "create " + file() + ": File exists");
  EXPECT_EQ(read(file()), "the sysop's own");
  std::remove(file().c_str());
  EXPECT_TRUE(write_config_file(file().c_str(), default_config_record(), Replace::kNever).ok());
  EXPECT_EQ(read(file()), bytes_of(default_config_record()));
}

// Create sets the defaults into what is being edited and leaves its other
// bytes, then writes VNXCFG.DAT in the working directory.
TEST_F(ConfigFile, CreateKeepsTheBytesBesideTheSettings) {
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir());
  std::memset(&Config, 0, sizeof Config);
  Config.Reserved[0] = 0xA5;
  Config.Reserved[204] = 0x5A;
  bool made = Create("ignored");
  // Goes back before the assertion, since a failed ASSERT_TRUE returns from the test and would
  // leave the process in this directory.
  std::filesystem::current_path(old);
  ASSERT_TRUE(made);
  ConfigRecord want = default_config_record();
  want.Reserved[0] = 0xA5;
  want.Reserved[204] = 0x5A;
  EXPECT_EQ(read(file()), bytes_of(want));
}

}  // namespace
