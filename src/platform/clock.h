// clock.h - the system's local date and time.
#pragma once

/// One reading of the local clock.
struct ClockReading {
  int Day;     ///< 1..31
  int Month;   ///< 1..12
  int Hour;    ///< 0..23
  int Minute;  ///< 0..59
  int Second;  ///< 0..59 (a leap second reads as 59)
};

/// Reads the clock once.
ClockReading ReadClock();

/// Replaces the clock, for tests; null puts the system clock back.
void SetClockForTesting(ClockReading (*clock)());
