// A node killed on Windows (TerminateProcess, the kill a BBS gives a door
// whose caller is gone) at any point while it changes a table under the
// table's lock: the table afterwards is whole, holds that node's records
// in their order, and the next node gets the lock and changes it.  The
// node is tests/base/table_writer.cc, a Windows process under wine.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::size_t kRecord = 16;

// Starts `table_writer DIR ID COUNT`; its process, or null.
HANDLE start_writer(const std::string& dir, const std::string& id, int count) {
  std::string line = std::string(VNX_TABLE_WRITER) + " " + dir + " " + id + " " +
                     std::to_string(count);
  std::vector<char> text(line.begin(), line.end());
  text.push_back('\0');
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return nullptr;
  }
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// Waits for the writer (at most a minute: "it did not hang") and gives its
// exit status, -1 when it went on.
long finish(HANDLE process) {
  DWORD status = STILL_ACTIVE;
  if (WaitForSingleObject(process, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process, &status);
  CloseHandle(process);
  return status == STILL_ACTIVE ? -1 : static_cast<long>(status);
}

// The numbers of the records `id` has in `image`, in the order they stand;
// false when the image is not a run of whole records.
bool records_of(const std::string& image, const std::string& id, std::vector<int>* numbers) {
  numbers->clear();
  if (image.size() % kRecord != 0) return false;
  for (std::size_t at = 0; at < image.size(); at += kRecord) {
    std::string r = image.substr(at, kRecord);
    if (r.back() != '\n' || r.compare(0, id.size() + 1, id + "-") != 0) return false;
    numbers->push_back(std::atoi(r.c_str() + id.size() + 1));
  }
  return true;
}

TEST(KilledWriterOnWindows, LeavesAWholeTableAndTheLockFree) {
  std::mt19937 random(19);
  const int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    support::TempDir dir;
    HANDLE writer = start_writer(dir.path(), "k", 100000);
    ASSERT_NE(writer, nullptr) << "CreateProcess: error " << GetLastError();
    // From before its first change to well inside its run of them.
    Sleep(std::uniform_int_distribution<DWORD>(0, 200)(random));
    TerminateProcess(writer, 2112);
    EXPECT_EQ(finish(writer), 2112) << "it ended before it was killed";

    std::string image = support::read_file(dir.file("TABLE.DAT"));
    std::vector<int> numbers;
    ASSERT_TRUE(records_of(image, "k", &numbers)) << image.size() << " bytes: a torn table";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      ASSERT_EQ(numbers[i], static_cast<int>(i)) << "a record lost or out of its place";
    }
    // The killed node's lock went with it: the next node has it at once.
    HANDLE next = start_writer(dir.path(), "n", 1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(finish(next), 0) << "the next node could not change the table";
    image = support::read_file(dir.file("TABLE.DAT"));
    ASSERT_GE(image.size(), kRecord);
    EXPECT_EQ(image.substr(image.size() - kRecord, 4), "n-0.");
    EXPECT_EQ(image.size(), (numbers.size() + 1) * kRecord);
  }
}

}  // namespace
