// clock.cc - reads CLOCK_MONOTONIC.
//
// The one clock of the engine: per-file times, the watchdog and every
// bounded wait use it.
#include "line/clock.h"

#include "system.h"

namespace vizave {

std::int64_t MonotonicNanos() {
  struct timespec now;
  SystemCalls.ClockGetTime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace vizave
