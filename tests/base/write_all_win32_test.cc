// The write loop on Windows, over an anonymous pipe whose small buffer
// makes the writes come back short: every byte arrives, in order, and a
// pipe nobody reads any more says so as it does on POSIX systems.

#include "base/write_all.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>

namespace {

int fd_of(HANDLE h) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(h)); }

TEST(WriteAllOnWindows, CarriesOnThroughShortWrites) {
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 512));
  std::string data(1 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + i / 7);
  std::string got;
  std::thread reader([&] {
    char buf[3000];
    DWORD n = 0;
    while (ReadFile(read_end, buf, sizeof buf, &n, nullptr) && n > 0) got.append(buf, n);
  });
  bool ok = write_all(fd_of(write_end), data.data(), data.size());
  CloseHandle(write_end);
  reader.join();
  CloseHandle(read_end);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(got == data) << got.size() << " of " << data.size() << " bytes, or out of order";
}

TEST(WriteAllOnWindows, AFailedWriteSaysWhy) {
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  CloseHandle(read_end);
  errno = 0;
  EXPECT_FALSE(write_all(fd_of(write_end), std::string("lost")));
  EXPECT_EQ(errno, EPIPE);
  CloseHandle(write_end);
}

}  // namespace
