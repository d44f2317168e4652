// The one clock the programs measure waits and timeouts with, and the
// date on the wall clock.

#ifndef VORNIX_BASE_CLOCK_H_
#define VORNIX_BASE_CLOCK_H_

// Milliseconds on a clock that only moves forward: unaffected by changes
// of the wall clock, meaningful only as a difference of two readings.
long long monotonic_ms();

// A day of the calendar: year (2027), month 1 to 12, day 1 to 31.
struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Today, in the machine's local time.
CalendarDate local_date();

#endif  // VORNIX_BASE_CLOCK_H_
