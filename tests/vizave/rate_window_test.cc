// rate_window_test.cc - the moving window the live rate is read from.
#include "display/rate_window.h"

#include <gtest/gtest.h>

namespace vizave::display {
namespace {

// Checks the bytes-per-second figures taken from running byte totals and millisecond clocks that
// the tests make up, so no real time passes. ResetRate sets a window's starting total and time,
// NoteRate feeds it later totals, and RateCps reads the rate at a given total and time. Cps, the
// division on its own, is checked first.
TEST(RateWindowTest, CpsCountsAtLeastOneMillisecond) {
  const struct {
    std::uint64_t Bytes;
    std::int64_t Millis;
    std::uint64_t Cps;
  } rows[] = {
      {200000, 0, 200000000},
      {200000, 1, 200000000},
      {200000, -5, 200000000},
      {1000000, 26000, 38461},
      {0, 0, 0},
      {~std::uint64_t{0}, 1, ~std::uint64_t{0}},  // no overflow
  };
  for (const auto& row : rows)
    EXPECT_EQ(row.Cps, Cps(row.Bytes, row.Millis)) << row.Bytes;
}

TEST(RateWindowTest, SteadyFlow) {
  RateWindow window;
  ResetRate(window, 0, 0);
  EXPECT_EQ(0u, RateCps(window, 0, 0));
  for (std::int64_t t = 10; t <= 3000; t += 10)
    NoteRate(window, static_cast<std::uint64_t>(t) * 50, t);
  // The total grows by 50 bytes a millisecond, which is 50,000 a second.
  EXPECT_EQ(50000u, RateCps(window, 150000, 3000));
}

TEST(RateWindowTest, MemoryStaysBoundedHoweverOftenFed) {
  RateWindow window;
  ResetRate(window, 0, 0);
  for (std::int64_t t = 1; t <= 600000; ++t)  // every ms for ten minutes
    NoteRate(window, static_cast<std::uint64_t>(t) * 10, t);
  // 600,000 calls may leave no more samples than one window holds at kSampleMillis spacing, plus
  // three.
  EXPECT_LE(window.Samples.size(),
            static_cast<std::size_t>(kRateWindowMillis / kSampleMillis + 3));
  EXPECT_EQ(10000u, RateCps(window, 6000000, 600000));
}

TEST(RateWindowTest, AStallFallsToZeroWithinOneWindow) {
  RateWindow window;
  ResetRate(window, 0, 0);
  for (std::int64_t t = 100; t <= 20000; t += 100)
    NoteRate(window, static_cast<std::uint64_t>(t) * 10, t);
  const std::uint64_t at = 200000;
  EXPECT_EQ(10000u, RateCps(window, at, 20000));
  // Half a window without a byte: half the rate; a whole one: none.
  EXPECT_EQ(5000u, RateCps(window, at, 20000 + kRateWindowMillis / 2));
  // The total has not grown since a whole window ago, so old samples must no longer count.
  EXPECT_EQ(0u, RateCps(window, at, 20000 + kRateWindowMillis));
  EXPECT_EQ(0u, RateCps(window, at, 20000 + 100 * kRateWindowMillis));
}

TEST(RateWindowTest, GoingBackShowsNoRate) {
  RateWindow window;
  ResetRate(window, 5000, 0);
  NoteRate(window, 9000, 1000);
  // The total 4000 is below the starting 5000; an unsigned difference would wrap to a huge rate.
  EXPECT_EQ(0u, RateCps(window, 4000, 1000));  // resent from earlier
  // A window never reset has no samples to measure from.
  EXPECT_EQ(0u, RateCps(RateWindow{}, 100, 1000));
}

TEST(RateWindowTest, AClockThatGoesBackStandsStill) {
  RateWindow window;
  ResetRate(window, 0, 1000);
  NoteRate(window, 100, 500);
  ASSERT_FALSE(window.Samples.empty());
  // The sample noted at 500 is kept at 1000, so times in the window never run backwards.
  EXPECT_EQ(1000, window.Samples.back().Millis);
  EXPECT_EQ(100000u, RateCps(window, 100, 1000));  // 100 bytes in 1 ms
}

}  // namespace
}  // namespace vizave::display
