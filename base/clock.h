// The one clock the programs measure waits and timeouts with.

#ifndef VORNIX_BASE_CLOCK_H_
#define VORNIX_BASE_CLOCK_H_

// Milliseconds on a clock that only moves forward: unaffected by changes
// of the wall clock, meaningful only as a difference of two readings.
long long monotonic_ms();

#endif  // VORNIX_BASE_CLOCK_H_
