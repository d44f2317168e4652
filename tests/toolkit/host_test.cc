// The host seam: whether the drop file names Mystic (which inherited
// descriptor is taken for the caller's own socket under it: on POSIX
// systems, tests/toolkit/host_posix_test.cc).

#include "toolkit/host.h"

#include <gtest/gtest.h>

namespace {

TEST(Host, MysticIsTheFirstWordOfDoor32LineFour) {
  const struct {
    odk::DropKind kind;
    const char* bbs;
    bool mystic;
  } cases[] = {
      {odk::DropKind::kDoor32, "Mystic 1.10 A38", true},
      {odk::DropKind::kDoor32, "MYSTIC BBS", true},
      {odk::DropKind::kDoor32, "mystic", true},
      {odk::DropKind::kDoor32, "Mystic/Linux 1.12", true},
      {odk::DropKind::kDoor32, "Mystical Realms BBS", false},
      {odk::DropKind::kDoor32, "The Mystic Tavern", false},
      {odk::DropKind::kDoor32, "Synchronet BBS for Linux  Version 3.22a", false},
      {odk::DropKind::kDoor32, "", false},
      {odk::DropKind::kDoorSys, "Mystic 1.10 A38", false},
  };
  for (const auto& c : cases) {
    odk::DropInfo drop;
    drop.kind = c.kind;
    drop.system_name = c.bbs;
    EXPECT_EQ(odk::host_is_mystic(drop), c.mystic) << c.bbs;
  }
}

}  // namespace
