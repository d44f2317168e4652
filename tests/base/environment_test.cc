// The programs' environment as a program they start sees it: a variable
// set is there for the program itself and for its children, one removed
// is gone for both.  Runs on every system (under wine for the Windows
// build, where the C runtime and the system each keep a copy).

#include "base/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A command for the system's command interpreter that succeeds exactly
// when VNX_ENVIRONMENT_TEST holds "two words".
#ifdef _WIN32
const char kChildSeesIt[] = "if \"%VNX_ENVIRONMENT_TEST%\"==\"two words\" (exit 0) else (exit 1)";
#else
const char kChildSeesIt[] = "[ \"$VNX_ENVIRONMENT_TEST\" = \"two words\" ]";
#endif

TEST(Environment, SetAndRemovedForTheProgramAndItsChildren) {
  set_environment("VNX_ENVIRONMENT_TEST", "two words");
  const char* seen = std::getenv("VNX_ENVIRONMENT_TEST");
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(std::string(seen), "two words");
  EXPECT_EQ(std::system(kChildSeesIt), 0) << "a child does not see the variable";

  set_environment("VNX_ENVIRONMENT_TEST", "other");
  EXPECT_EQ(std::string(std::getenv("VNX_ENVIRONMENT_TEST")), "other");
  EXPECT_NE(std::system(kChildSeesIt), 0) << "a child sees the old value";

  unset_environment("VNX_ENVIRONMENT_TEST");
  EXPECT_EQ(std::getenv("VNX_ENVIRONMENT_TEST"), nullptr);
  set_environment("VNX_ENVIRONMENT_TEST", "two words");
  unset_environment("VNX_ENVIRONMENT_TEST");
  EXPECT_NE(std::system(kChildSeesIt), 0) << "a child still sees a removed variable";
  unset_environment("VNX_ENVIRONMENT_TEST");  // removing what is not there does nothing
  EXPECT_EQ(std::getenv("VNX_ENVIRONMENT_TEST"), nullptr);
}

}  // namespace
