// Several processes over one directory, as the door's nodes and the
// sysop's editor share theirs: every change made under the table's lock
// stays, a reader never sees a torn table, appends never mix, and nothing
// but the files and their lock files is left.  The processes are copies
// of tests/base/table_writer.cc; under wine they are Windows processes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/file_lock.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kWriters = 3;
constexpr int kChanges = 30;

// The records of `image`, one per line, by writer: the numbers each wrote,
// in the order they stand.
std::map<std::string, std::vector<int>> records_by_writer(const std::string& image) {
  std::map<std::string, std::vector<int>> by;
  std::istringstream lines(image);
  std::string line;
  while (std::getline(lines, line)) {
    std::string::size_type dash = line.find('-');
    by[line.substr(0, dash)].push_back(std::atoi(line.c_str() + dash + 1));
  }
  return by;
}

TEST(SharedDirectory, ProcessesChangingOneTableLoseNoRecordAndLeaveNoTornFile) {
  support::TempDir dir;
  std::vector<std::thread> nodes;
  std::vector<int> status(kWriters, -1);
  for (int w = 0; w < kWriters; ++w) {
    nodes.emplace_back([&, w] {
      std::string command = std::string(VNX_TABLE_WRITER) + " " + dir.path() + " w" +
                            std::to_string(w) + " " + std::to_string(kChanges);
      status[static_cast<std::size_t>(w)] = std::system(command.c_str());
    });
  }
  for (std::thread& t : nodes) t.join();
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(status[static_cast<std::size_t>(w)], 0) << w;

  std::vector<int> all(kChanges);
  for (int n = 0; n < kChanges; ++n) all[static_cast<std::size_t>(n)] = n;
  for (const char* file : {"TABLE.DAT", "LOG.LST"}) {
    SCOPED_TRACE(file);
    std::string image = support::read_file(dir.file(file));
    EXPECT_EQ(image.size(), std::size_t{16} * kWriters * kChanges);
    auto by = records_by_writer(image);
    ASSERT_EQ(by.size(), std::size_t{kWriters});
    for (const auto& writer : by) EXPECT_EQ(writer.second, all) << writer.first;
  }
  EXPECT_EQ(support::names_in(dir.path()),
            (std::vector<std::string>{".LOG.LST.lock", ".TABLE.DAT.lock", "LOG.LST", "TABLE.DAT"}))
      << "only the files and their lock files";
}

// The table's lock, held here, keeps another process's change waiting;
// the change goes in once the lock is let go.
TEST(SharedDirectory, AnotherProcessWaitsForTheTablesLock) {
  support::TempDir dir;
  const std::string table = dir.file("TABLE.DAT");
  int status = -1;
  std::atomic<bool> done{false};
  std::thread node;
  {
    FileLock lock(table);
    ASSERT_TRUE(lock.held()) << lock.status().to_string();
    node = std::thread([&] {
      std::string command = std::string(VNX_TABLE_WRITER) + " " + dir.path() + " w0 1";
      status = std::system(command.c_str());
      done = true;
    });
    // Long enough for the process to start and reach the lock, under wine too.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_FALSE(done) << "the other process changed the table under this one's lock";
    EXPECT_EQ(support::read_file(table, "<none>"), "<none>");
  }
  node.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(support::read_file(table, "<none>").substr(0, 5), "w0-0.");
}

}  // namespace
