#include "base/clock.h"

#include <time.h>

long long monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

CalendarDate local_date() {
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  CalendarDate d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  return d;
}
