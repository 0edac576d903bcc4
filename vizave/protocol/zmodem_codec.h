// zmodem_codec.h - the inner loops of ZMODEM's data: escaping a run of
// data for the line, and undoing the escapes of a run read from it.
//
// Both look at 16 or 32 bytes a step for the few bytes that need more
// than a copy (SSE2 on every x86-64, AVX2 where the CPU has it, chosen at
// run time), copy the rest whole, and handle those few one at a time as
// the portable path does for every byte. Every path gives the same bytes;
// the portable one is the reference the others are tested against.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vizave {

/// How the codec's loops look at the data.
enum class ZCodecPath : std::uint8_t {
  Portable,  ///< a byte at a time, any CPU
  Sse2,      ///< 16 bytes a step (x86-64)
  Avx2,      ///< 32 bytes a step (x86-64 with AVX2)
};

/// The fastest path this CPU has, found once.
ZCodecPath ZFastestPath();

/// True when this CPU (and this build) can take `path`.
bool ZPathAvailable(ZCodecPath path);

/// What one call of a loop did.
struct ZCodecStep {
  std::size_t Taken = 0;    ///< input bytes consumed
  std::size_t Written = 0;  ///< output bytes made
};

/// Escapes `data` into `out` until the input ends or too little of `room`
/// is left for the next byte (less than 2, or a vector step's store). ZDLE,
/// DLE, XON, XOFF and their bit-7 forms always become ZDLE and the byte xor
/// 0x40; CR and CR with bit 7 do so after '@' (`last` is the last byte written
/// before, and comes back as the last byte written); with `controls` every byte
/// whose bits 5 and 6 are clear does.
ZCodecStep ZEscape(std::uint8_t* out, std::size_t room,
                   const std::uint8_t* data, std::size_t size, bool controls,
                   std::uint8_t& last, ZCodecPath path);

/// Inside a subpacket's data: takes from `data` the plain bytes, the
/// pairs ZDLE + escape that stand for a data byte (xor 0x40, ZRUB0,
/// ZRUB1) and the XON and XOFF bytes (with or without bit 7), which are
/// dropped, writing at most `room` data bytes to `out`. It stops before
/// anything else: a frame end or a bad escape, a ZDLE at the end of `data`,
/// ZDLE ZDLE.
ZCodecStep ZUnescape(std::uint8_t* out, std::size_t room,
                     const std::uint8_t* data, std::size_t size,
                     ZCodecPath path);

}  // namespace vizave
