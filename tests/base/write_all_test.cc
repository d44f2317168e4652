#include "base/write_all.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace {

void on_alarm(int) {}

// A pipe drained slowly by a thread while a timer keeps interrupting the
// writer: the writes come back short or with EINTR, and every byte must
// still arrive, in order.
TEST(WriteAll, CarriesOnThroughInterruptionsAndShortWrites) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string data(1 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + i / 7);

  struct sigaction sa = {}, old_sa;
  sa.sa_handler = on_alarm;  // no SA_RESTART: a blocked write is cut short
  sigaction(SIGALRM, &sa, &old_sa);
  itimerval every_ms = {{0, 1000}, {0, 1000}}, off = {};
  setitimer(ITIMER_REAL, &every_ms, nullptr);

  // The reader must never take the interruptions meant for the writer.
  sigset_t alarm, old_mask;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, &old_mask);
  std::string got;
  std::thread reader([&] {
    char buf[3000];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) != 0) {
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
  });
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  bool ok = write_all(fds[1], data.data(), data.size());
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old_sa, nullptr);
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(got == data) << got.size() << " of " << data.size() << " bytes, or out of order";
}

TEST(WriteAll, AFailedWriteSaysWhy) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  signal(SIGPIPE, SIG_IGN);
  errno = 0;
  EXPECT_FALSE(write_all(fds[1], std::string("lost")));
  EXPECT_EQ(errno, EPIPE);
  signal(SIGPIPE, SIG_DFL);
  close(fds[1]);
}

}  // namespace
