// The configuration editor run as the sysop runs it, its keys from a file:
// the VNXCFG.DAT it writes is the same bytes on every system it is built
// for (under wine for the Windows build), so a door directory moves
// between them unharmed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

// Every byte of the record set, reserved bytes and text after the names
// included: a file the editor must carry through.
std::string patterned() {
  std::string bytes(248, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 + 5);
  return bytes;
}

std::string with_entries(const std::string& bytes, int entries) {
  ConfigRecord c = support::config_of(bytes);
  c.Entries.set(entries);
  return support::bytes_of(c);
}

// Runs vnxcfg in a fresh directory holding `file` (none when "<none>"),
// with `keys` as its standard input; the VNXCFG.DAT it leaves.
std::string edit(const std::string& file, const std::string& keys, int* status) {
  support::InTempDir dir;
  if (file != "<none>") support::write_file(dir.file("VNXCFG.DAT"), file);
  support::write_file(dir.file("keys.txt"), keys);
  *status = std::system((std::string(VNX_VNXCFG) + " < keys.txt > shown.txt").c_str());
  return support::read_file(dir.file("VNXCFG.DAT"), "<none>");
}

TEST(VnxcfgFiles, TheFileWrittenIsTheSameBytesOnEverySystem) {
  const std::string defaults = support::default_config();
  const std::string pattern = patterned();
  const struct {
    const char* what;
    std::string file;
    std::string keys;
    std::string left;
  } cases[] = {
      {"a new file, Enter", "<none>", "\r\n", defaults},
      {"a new file, Y", "<none>", "Y", defaults},
      {"a new file declined", "<none>", "N", "<none>"},
      {"one value changed and saved", pattern, "A5\ns", with_entries(pattern, 5)},
      {"changes quit without saving", pattern, "A5\nB 7\nQ", pattern},
      {"saved as it was", defaults, "S", defaults},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int status = -1;
    EXPECT_EQ(edit(c.file, c.keys, &status), c.left);
    EXPECT_EQ(status, 0);
  }
}

}  // namespace
