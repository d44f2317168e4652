// A node as a host sets it up for the door: the door's working directory
// with the default configuration, where the test drops the drop file and
// whatever else the host would leave there.

#ifndef VORNIX_TESTS_E2E_NODE_H_
#define VORNIX_TESTS_E2E_NODE_H_

#include <string>

#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace e2e {

struct Node {
  Node() { support::write_file(dir.file("VNXCFG.DAT"), support::default_config()); }
  // Puts `text` in the directory as `name`; the one-argument form writes
  // DOOR32.SYS.
  void drop(const std::string& name, const std::string& text) const {
    support::write_file(dir.file(name), text);
  }
  void drop(const std::string& door32) const { drop("DOOR32.SYS", door32); }
  // Where the door's sysop console sockets go when a test points it there.
  std::string consoles() const { return dir.file("consoles"); }
  support::TempDir dir;
};

}  // namespace e2e

#endif  // VORNIX_TESTS_E2E_NODE_H_
