// rate_window.cc - a moving window of byte counts, and rates from it.
//
// The window opens at the newest sample that is at least kRateWindowMillis
// old (or the oldest one there is), so after a stall the rate falls to 0
// within one window rather than creeping down for ever.
#include "display/rate_window.h"

#include <limits>

namespace vizave::display {
namespace {

constexpr std::int64_t kMillisPerSecond = 1000;

}  // namespace

void ResetRate(RateWindow& window, std::uint64_t bytes,
               std::int64_t nowMillis) {
  window.Samples.clear();
  window.Samples.push_back(RateSample{nowMillis, bytes});
}

void NoteRate(RateWindow& window, std::uint64_t bytes, std::int64_t nowMillis) {
  std::vector<RateSample>& samples = window.Samples;
  if (samples.empty()) {
    samples.push_back(RateSample{nowMillis, bytes});
    return;
  }
  // A clock that goes back is taken as standing still.
  if (nowMillis < samples.back().Millis) nowMillis = samples.back().Millis;
  const std::size_t count = samples.size();
  // The newest sample moves on until it is a step past the one before it;
  // only then is a new one begun.
  if (count >= 2 &&
      samples.back().Millis - samples[count - 2].Millis < kSampleMillis)
    samples.back() = RateSample{nowMillis, bytes};
  else
    samples.push_back(RateSample{nowMillis, bytes});
  // Keep one sample at or before the window's start, none older.
  std::size_t drop = 0;
  while (drop + 1 < samples.size() &&
         samples[drop + 1].Millis <= nowMillis - kRateWindowMillis)
    ++drop;
  if (drop > 0)
    samples.erase(samples.begin(),
                  samples.begin() + static_cast<std::ptrdiff_t>(drop));
}

std::uint64_t RateCps(const RateWindow& window, std::uint64_t bytes,
                      std::int64_t nowMillis) {
  if (window.Samples.empty()) return 0;
  const RateSample* base = &window.Samples.front();
  for (const RateSample& sample : window.Samples)
    if (sample.Millis <= nowMillis - kRateWindowMillis) base = &sample;
  if (bytes <= base->Bytes) return 0;
  return Cps(bytes - base->Bytes, nowMillis - base->Millis);
}

std::uint64_t Cps(std::uint64_t bytes, std::int64_t millis) {
  if (millis < 1) millis = 1;
  const long double rate = static_cast<long double>(bytes) * kMillisPerSecond /
                           static_cast<long double>(millis);
  constexpr auto kMost = std::numeric_limits<std::uint64_t>::max();
  if (rate >= static_cast<long double>(kMost)) return kMost;
  return static_cast<std::uint64_t>(rate);
}

}  // namespace vizave::display
