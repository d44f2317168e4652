#include "base/clock.h"

#include <windows.h>

long long monotonic_ms() { return static_cast<long long>(GetTickCount64()); }

CalendarDate local_date() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  CalendarDate d;
  d.year = now.wYear;
  d.month = now.wMonth;
  d.day = now.wDay;
  return d;
}
