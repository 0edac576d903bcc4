// clock-posix.cc - the local date and time on POSIX.
#include <time.h>

#include <algorithm>

#include "platform/clock.h"

namespace {

ClockReading SystemClock() {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  // tm_mon counts from 0, so January's 0 becomes 1; a leap second's 60 is held to 59.
  return {local.tm_mday, local.tm_mon + 1, local.tm_hour, local.tm_min,
          std::min(local.tm_sec, 59)};
}

ClockReading (*Clock)() = SystemClock;

}  // namespace

ClockReading ReadClock() { return Clock(); }

void SetClockForTesting(ClockReading (*clock)()) {
  // Null never reaches Clock, so ReadClock can call it unchecked.
  Clock = clock != nullptr ? clock : SystemClock;
}
