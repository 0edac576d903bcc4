// cancel_watch_test.cc - the caller's cancel among the line's bytes.
#include "cancel_watch.h"

#include <gtest/gtest.h>

#include <string>

namespace vizave {
namespace {

// A run of CANs is counted across chunk ends, so 2 + 1 + 2 makes five, while one other byte starts
// it again.
TEST(CancelWatch, FiveCansInARowAcrossChunks) {
  struct Case {
    std::string Chunks[3];
    bool Cancel;
  } cases[] = {
      {{std::string(5, '\x18'), "", ""}, true},
      {{"data" + std::string(8, '\x18') + "\b\b\b", "", ""}, true},
      {{"\x18\x18", "\x18", "\x18\x18"}, true},
      {{std::string(4, '\x18'), "", ""}, false},
      // ZDLE escapes between the CANs: a real ZMODEM stream
      {{"\x18X\x18X\x18X\x18X\x18X", "", ""}, false},
      {{"\x18\x18\x18\x18", "a", "\x18"}, false},
  };
  for (const Case& c : cases) {
    CancelWatch watch;
    bool seen = false;
    // Only the last call's answer is kept, so the empty chunks also check that a cancel seen
    // earlier is still reported.
    for (const std::string& chunk : c.Chunks)
      seen = SawCancel(&watch, chunk.data(), chunk.size());
    EXPECT_EQ(c.Cancel, seen) << c.Chunks[0] << c.Chunks[1] << c.Chunks[2];
  }
}

// Ordinary bytes after the fifth CAN do not take the cancel back.
TEST(CancelWatch, StaysSeen) {
  CancelWatch watch;
  std::string cans(5, '\x18');
  EXPECT_TRUE(SawCancel(&watch, cans.data(), cans.size()));
  EXPECT_TRUE(SawCancel(&watch, "ab", 2));
}

}  // namespace
}  // namespace vizave
