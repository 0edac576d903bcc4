// caller_watch_test.cc - the caller's cancel and refusals among the line's
// bytes.
#include "caller_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vizave {
namespace {

CallerWatch Watch(const std::vector<std::string>& chunks) {
  CallerWatch watch;
  for (const std::string& chunk : chunks)
    WatchCaller(watch, chunk.data(), chunk.size());
  return watch;
}

TEST(CallerWatch, CancelIsFiveCansInARowAcrossChunks) {
  struct Case {
    std::vector<std::string> Chunks;
    bool Cancel;
  } cases[] = {
      {{std::string(5, '\x18')}, true},
      {{"data" + std::string(8, '\x18') + "\b\b\b"}, true},
      {{"\x18\x18", "\x18", "\x18\x18"}, true},
      {{std::string(4, '\x18')}, false},
      // ZDLE escapes between the CANs: a real ZMODEM stream
      {{"\x18X\x18X\x18X\x18X\x18X"}, false},
      {{"\x18\x18\x18\x18", "a", "\x18"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Cancel, Watch(c.Chunks).Cancelled) << c.Chunks[0];
  }
  CallerWatch watch = Watch({std::string(5, '\x18'), "ab"});
  EXPECT_TRUE(watch.Cancelled);
}

TEST(CallerWatch, RefusalHeaders) {
  struct Case {
    std::vector<std::string> Chunks;
    bool Refused;
  } cases[] = {
      // hex headers as a receiving caller sends them
      {{"**\x18"
        "B0500000000d4f2\r\x8a\x11"},
       true},  // ZSKIP
      {{"**\x18"
        "B07"},
       true},  // ZABORT
      {{"**\x18"
        "B0c"},
       true},                             // ZFERR
      {{"**", "\x18", "B0", "5"}, true},  // split anywhere
      {{"***\x18"
        "B05"},
       true},
      {{"**\x18"
        "B0100000023be50\r\x8a\x11"},
       false},  // ZRINIT
      {{"**\x18"
        "B0900100000a87c\r\x8a"},
       false},  // ZRPOS
      {{"**\x18"
        "B03"},
       false},  // ZACK
      {{"**\x18"
        "B08"},
       false},  // ZFIN
      // binary headers: the type byte, escaped or not
      {{"*\x18"
        "C\x05"},
       true},
      {{"*\x18"
        "A\x01"},
       false},
      {{"*\x18"
        "C\x18"
        "E"},
       true},  // 0x45 ^ 0x40 = ZSKIP
      // not headers
      {{"05 skipped"}, false},
      {{"*\x18"
        "X05"},
       false},
      {{"**\x18"
        "Bz5"},
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Refused, Watch(c.Chunks).Refusals == 1) << c.Chunks[0];
  }
}

}  // namespace
}  // namespace vizave
