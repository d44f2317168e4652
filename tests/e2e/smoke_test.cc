/*
 * Fails when either program is absent from the path support::program gives for it; neither is
 * started here.
 */
#include <gtest/gtest.h>

#include "tests/support/caller.h"
#include "tests/support/files.h"

TEST(Smoke, ProgramsAreBuilt) {
  EXPECT_TRUE(support::file_exists(support::program("vnx")));
  EXPECT_TRUE(support::file_exists(support::program("vnxcfg")));
}
