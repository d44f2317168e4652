// The session log's lines: stamped, one event a line whatever the text
// holds, appended, and safe when the file is rotated away between lines.

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>

#include "tests/base/base_test_dir.h"
#include "toolkit/toolkit.h"

namespace {

using base_test::read;

class Log : public base_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    path_ = path("vnx.log");
    saved_ = od_control;
    std::snprintf(od_control.log_path, sizeof od_control.log_path, "%s", path_.c_str());
    std::snprintf(od_control.prog_name, sizeof od_control.prog_name, "Kelvane v1.00");
    od_control.node = 3;
  }
  void TearDown() override {
    od_control = saved_;
    TempDirTest::TearDown();
  }
  std::string path_;
  OdControl saved_;
};

TEST_F(Log, EachTextIsOneStampedLineWhateverItHolds) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"file upload caller=\"Bob\" outcome=ok", "file upload caller=\"Bob\" outcome=ok"},
      // A name from outside cannot start a line of its own or move the
      // sysop's cursor.
      {"file request caller=\"Eve\nfile deleted\" outcome=ok",
       "file request caller=\"Eve?file deleted\" outcome=ok"},
      {"caller \x1b[2J\r\x7f", "caller ?[2J??"},
      {"", ""},
  };
  for (const Case& c : cases) od_log_write(c.text);
  std::istringstream log(read(path_));
  std::string line;
  const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Kelvane v1\.00 node 3: (.*)$)");
  for (const Case& c : cases) {
    ASSERT_TRUE(std::getline(log, line)) << c.line;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, stamp)) << line;
    EXPECT_EQ(m[1].str(), c.line);
  }
  EXPECT_FALSE(std::getline(log, line)) << "no more lines: " << line;
}

TEST_F(Log, AppendsAndFollowsARotation) {
  base_test::write(path_, "kept from before\n");
  od_log_write("first");
  // logrotate moves the file away; the next line starts a new one.
  ASSERT_EQ(rename(path_.c_str(), (path_ + ".1").c_str()), 0);
  od_log_write("second");
  std::string old_log = read(path_ + ".1");
  std::string new_log = read(path_);
  EXPECT_EQ(old_log.compare(0, 17, "kept from before\n"), 0) << old_log;
  EXPECT_NE(old_log.find(": first\n"), std::string::npos) << old_log;
  EXPECT_EQ(old_log.find("second"), std::string::npos) << old_log;
  EXPECT_NE(new_log.find(": second\n"), std::string::npos) << new_log;
  EXPECT_EQ(new_log.find("first"), std::string::npos) << new_log;
}

TEST_F(Log, NoPathNoLog) {
  od_control.log_path[0] = '\0';
  od_log_write("nothing");
  EXPECT_FALSE(base_test::exists(path_));
}

}  // namespace
