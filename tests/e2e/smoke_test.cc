#include <gtest/gtest.h>

#include "tests/harness/harness.h"

TEST(Smoke, ProgramsAreBuilt) {
  EXPECT_TRUE(harness::file_exists(harness::program("vnx")));
  EXPECT_TRUE(harness::file_exists(harness::program("vnxcfg")));
}
