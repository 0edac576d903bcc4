// faulty_channel.h - one direction of a line that damages what it
// carries: a random bit flipped in one byte of N, a byte doubled in one of
// N, a burst of bytes lost. Seeded, so a failing case runs again the same
// way (std::mt19937's output is fixed by the standard; no distribution is
// used).
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace test {

struct FaultyChannel {
  std::uint32_t FlipOneIn = 0;    ///< a random bit flipped, one byte in N
  std::uint32_t DoubleOneIn = 0;  ///< a byte sent twice, one in N
  std::uint64_t LoseFrom = 0;     ///< first byte of a lost burst
  std::uint64_t LoseBytes = 0;    ///< its length (0: none)
  std::mt19937 Random{};          ///< seed it for each case
  std::uint64_t Carried = 0;      ///< bytes given to the channel so far

  /// What comes out at the far end of `in`.
  std::string Pass(const std::string& in) {
    std::string out;
    for (const char c : in) {
      const std::uint64_t at = Carried++;
      if (LoseBytes != 0 && at >= LoseFrom && at < LoseFrom + LoseBytes) {
        continue;
      }
      char byte = c;
      if (FlipOneIn != 0 && Random() % FlipOneIn == 0) {
        byte = static_cast<char>(byte ^ (1 << (Random() % 8)));
      }
      out.push_back(byte);
      if (DoubleOneIn != 0 && Random() % DoubleOneIn == 0) {
        out.push_back(byte);
      }
    }
    return out;
  }
};

/// A channel that flips bits, one byte in `oneIn`.
inline FaultyChannel Flips(std::uint32_t seed, std::uint32_t oneIn) {
  FaultyChannel c;
  c.Random.seed(seed);
  c.FlipOneIn = oneIn;
  return c;
}

/// A channel that doubles bytes, one in `oneIn`.
inline FaultyChannel Doubles(std::uint32_t seed, std::uint32_t oneIn) {
  FaultyChannel c;
  c.Random.seed(seed);
  c.DoubleOneIn = oneIn;
  return c;
}

/// A channel that loses `count` bytes from byte `from` on.
inline FaultyChannel Burst(std::uint64_t from, std::uint64_t count) {
  FaultyChannel c;
  c.LoseFrom = from;
  c.LoseBytes = count;
  return c;
}

}  // namespace test
