// rate_window.h - the rate of a file in flight, over the last few seconds.
//
// A rate since the file began hides a stall and lags a speed-up; this one
// looks back kRateWindowMillis. It keeps samples at least kSampleMillis
// apart (the newest one is updated in place between them), so its memory
// is bounded however often it is fed. Pure: the time is passed in.
#pragma once

#include <cstdint>
#include <vector>

namespace vizave::display {

/// How far back the rate looks.
constexpr std::int64_t kRateWindowMillis = 5000;

/// The least time between two kept samples.
constexpr std::int64_t kSampleMillis = 100;

/// The byte count of a file at one moment.
struct RateSample {
  std::int64_t Millis = 0;  ///< when
  std::uint64_t Bytes = 0;  ///< how far the file had got
};

/// The samples of one file, oldest first.
struct RateWindow {
  std::vector<RateSample> Samples;  ///< at most window / step + 3
};

/// Starts the window afresh: the file stood at `bytes` at `nowMillis`
/// (a resume starts past 0, and only what moves from there counts).
void ResetRate(RateWindow& window, std::uint64_t bytes, std::int64_t nowMillis);

/// The file now stands at `bytes`. Samples that fall out of the window
/// are dropped, all but the one that opens it.
void NoteRate(RateWindow& window, std::uint64_t bytes, std::int64_t nowMillis);

/// Bytes per second from the start of the window to `nowMillis`, where
/// the file stands at `bytes`; the time counts at least 1 ms. A file that
/// went back (a receiver asked for data again) or stood still shows 0;
/// so does an empty window.
std::uint64_t RateCps(const RateWindow& window, std::uint64_t bytes,
                      std::int64_t nowMillis);

/// Bytes per second for `bytes` moved in `millis` (at least 1 ms).
std::uint64_t Cps(std::uint64_t bytes, std::int64_t millis);

}  // namespace vizave::display
