// Every file vornix-setup puts in a door directory, and the log the guide
// names, is one of the door's own: no caller can request, receive or have
// it deleted through the door's file traffic.

#include <gtest/gtest.h>

#include <cstdio>

#include "common/default_config.h"
#include "door/file_rules.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"

namespace {

TEST(SetupFiles, AreTheDoorsOwnUnderTheDefaults) {
  Config = default_config_record();
  std::snprintf(od_control.log_path, sizeof od_control.log_path, "/opt/vornix/vnx.log");
  for (const char* name : {"VNXCFG.DAT", "VNX.ANS", "VNX.ASC", "VNXOFF.ANS", "VNXOFF.ASC",
                           "VNXHLP.ANS", "VNXHLP.ASC", "vnx.sh", "vnx.log", "VNX.LOG"}) {
    EXPECT_TRUE(door_owns_file(name)) << name;
    EXPECT_EQ(check_traffic_name(name), NameCheck::kDoorFile) << name;
  }
  od_control.log_path[0] = '\0';
}

}  // namespace
