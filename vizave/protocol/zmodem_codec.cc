// zmodem_codec.cc - escaping and unescaping ZMODEM data, a vector at a
// time where the CPU allows.
//
// The portable loops take a byte at a time through the escaping table;
// the vector loops (zmodem_codec_loops.inc) mark 16 or 32 bytes at once.
#include "protocol/zmodem_codec.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vizave {
namespace {

constexpr std::uint8_t kDle = 0x18;  // ZDLE, also CAN
constexpr std::uint8_t kXonByte = 0x11;
constexpr std::uint8_t kXoffByte = 0x13;

// How a byte goes out in data: as it is, always escaped, or (CR and CR
// with bit 7) escaped only after '@', where it could make "@ CR" of a
// Telenet command. With every control escaped there is no third kind.
enum EscapeKind : std::uint8_t { AsIs, Always, AfterAt };

constexpr std::array<std::uint8_t, 256> MakeEscapeTable(bool controls) {
  std::array<std::uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint8_t kind = AsIs;
    switch (byte) {
      case kDle:
      case 0x10:
      case 0x90:
      case kXonByte:
      case 0x91:
      case kXoffByte:
      case 0x93:
        kind = Always;
        break;
      case 0x0D:
      case 0x8D:
        kind = AfterAt;
        break;
      default:
        break;
    }
    if (controls && (byte & 0x60) == 0) kind = Always;
    table[byte] = kind;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kEscapeTable = MakeEscapeTable(false);
constexpr std::array<std::uint8_t, 256> kEscapeControlsTable =
    MakeEscapeTable(true);

// One byte out, escaped when it must be.
inline std::uint8_t* EscapeOne(std::uint8_t* out, std::uint8_t byte,
                               const std::array<std::uint8_t, 256>& table,
                               std::uint8_t& last) {
  const std::uint8_t kind = table[byte];
  if (kind == Always || (kind == AfterAt && (last & 0x7F) == '@')) {
    out[0] = kDle;
    out[1] = byte ^ 0x40;
    last = byte ^ 0x40;
    return out + 2;
  }
  out[0] = byte;
  last = byte;
  return out + 1;
}

// The portable loop, and every path's tail: stops with fewer than two
// bytes of room.
ZCodecStep EscapeBytes(std::uint8_t* out, std::size_t room,
                       const std::uint8_t* data, std::size_t size,
                       bool controls, std::uint8_t& last) {
  const std::array<std::uint8_t, 256>& table =
      controls ? kEscapeControlsTable : kEscapeTable;
  std::uint8_t* o = out;
  std::uint8_t* const end = out + room;
  std::size_t i = 0;
  for (; i < size && end - o >= 2; ++i) o = EscapeOne(o, data[i], table, last);
  return {i, static_cast<std::size_t>(o - out)};
}

// A ZDLE escape's data byte, or -1 when it is none (a frame end, a bad
// escape, or a byte the byte-at-a-time reader must see).
inline int EscapedValue(std::uint8_t c) {
  if ((c & 0x60) == 0x40) return c ^ 0x40;
  if (c == 'l') return 0x7F;  // ZRUB0
  if (c == 'm') return 0xFF;  // ZRUB1
  return -1;
}

inline bool IsFlowControl(std::uint8_t byte) {
  const auto low = static_cast<std::uint8_t>(byte & 0x7F);
  return low == kXonByte || low == kXoffByte;
}

// Handles the byte at data[i] for the unescaping loops: the new input
// index, or `size` + 1 when the loop must stop before it.
inline std::size_t UnescapeOne(std::uint8_t*& o, const std::uint8_t* data,
                               std::size_t i, std::size_t size) {
  const std::uint8_t byte = data[i];
  if (byte == kDle) {
    if (i + 1 >= size) return size + 1;
    const int value = EscapedValue(data[i + 1]);
    if (value < 0) return size + 1;
    *o++ = static_cast<std::uint8_t>(value);
    return i + 2;
  }
  if (!IsFlowControl(byte)) *o++ = byte;
  return i + 1;
}

ZCodecStep UnescapeBytes(std::uint8_t* out, std::size_t room,
                         const std::uint8_t* data, std::size_t size) {
  std::uint8_t* o = out;
  std::uint8_t* const end = out + room;
  std::size_t i = 0;
  while (i < size && o < end) {
    const std::size_t next = UnescapeOne(o, data, i, size);
    if (next > size) break;
    i = next;
  }
  return {i, static_cast<std::size_t>(o - out)};
}

#if defined(__x86_64__)

// For the AVX2 escaping, a byte's bits marking which of 8 bytes are
// escaped give the shuffle that spreads the 8 to their places in the
// output (an escaped byte's ZDLE slot left empty, 0x80), those slots'
// ZDLE, and the output's length.
struct Spread {
  std::array<std::array<std::uint8_t, 16>, 256> Shuffle{};
  std::array<std::array<std::uint8_t, 16>, 256> Dles{};
  std::array<std::uint8_t, 256> Length{};
};

constexpr Spread MakeSpread() {
  Spread spread;
  for (unsigned m = 0; m < 256; ++m) {
    unsigned at = 0;
    for (unsigned b = 0; b < 8; ++b) {
      if (m & (1u << b)) {
        spread.Shuffle[m][at] = 0x80;
        spread.Dles[m][at] = kDle;
        ++at;
      }
      spread.Shuffle[m][at++] = static_cast<std::uint8_t>(b);
    }
    for (unsigned rest = at; rest < 16; ++rest) spread.Shuffle[m][rest] = 0x80;
    spread.Length[m] = static_cast<std::uint8_t>(at);
  }
  return spread;
}

constexpr Spread kSpread = MakeSpread();

// Each width's reading loop comes from zmodem_codec_loops.inc, compiled
// once for each width with its steps: Copy (a vector from the input to the
// output) and the marks of the vector at p, a bit a byte. Escaping marks
// exactly the bytes to escape: the table's always-kind, and CR (with or without
// bit 7) after '@' (the byte before p, which is the byte written before
// it: none of the escaped bytes is '@', nor is any of them xor 0x40).
// Reading marks ZDLE, XON and XOFF with or without bit 7.
namespace sse2 {

constexpr std::size_t kWidth = 16;

inline __m128i Load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Copy(std::uint8_t* o, const std::uint8_t* p) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), Load(p));
}

inline __m128i Is(__m128i v, std::uint8_t byte) {
  return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(byte)));
}

inline unsigned EscapeMarks(const std::uint8_t* p, bool controls) {
  const __m128i v = Load(p);
  if (controls) {
    const __m128i high = _mm_and_si128(v, _mm_set1_epi8(0x60));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128())));
  }
  const __m128i seven = _mm_set1_epi8(0x7F);
  const __m128i low = _mm_and_si128(v, seven);
  const __m128i before = _mm_and_si128(Load(p - 1), seven);
  __m128i m = _mm_or_si128(Is(v, kDle), Is(low, 0x10));
  m = _mm_or_si128(m, _mm_or_si128(Is(low, kXonByte), Is(low, kXoffByte)));
  m = _mm_or_si128(m, _mm_and_si128(Is(low, 0x0D), Is(before, '@')));
  return static_cast<unsigned>(_mm_movemask_epi8(m));
}

inline unsigned UnescapeMarks(const std::uint8_t* p) {
  const __m128i v = Load(p);
  const __m128i low = _mm_and_si128(v, _mm_set1_epi8(0x7F));
  const __m128i m = _mm_or_si128(
      Is(v, kDle), _mm_or_si128(Is(low, kXonByte), Is(low, kXoffByte)));
  return static_cast<unsigned>(_mm_movemask_epi8(m));
}

// SSE2 has no byte shuffle: each escaped byte is handled where it lands
// in the output, and the input after it copied again a vector's width to
// its place, one byte further on.
ZCodecStep EscapeLoop(std::uint8_t* out, std::size_t room,
                      const std::uint8_t* data, std::size_t size, bool controls,
                      std::uint8_t& last) {
  // The first byte alone: a step reads the byte before its own.
  if (size == 0 || room < 2) return {};
  std::uint8_t* o = EscapeOne(
      out, data[0], controls ? kEscapeControlsTable : kEscapeTable, last);
  std::size_t i = 1;
  while (size - i >= 2 * kWidth &&
         room - static_cast<std::size_t>(o - out) >= 3 * kWidth) {
    const std::uint8_t* p = data + i;
    unsigned marks = EscapeMarks(p, controls);
    Copy(o, p);
    std::size_t added = 0;
    while (marks != 0) {
      const auto k = static_cast<std::size_t>(__builtin_ctz(marks));
      marks &= marks - 1;
      o[k + added] = kDle;
      o[k + added + 1] = p[k] ^ 0x40;
      ++added;
      Copy(o + k + added + 1, p + k + 1);
    }
    i += kWidth;
    o += kWidth + added;
  }
  last = o[-1];
  const ZCodecStep tail =
      EscapeBytes(o, room - static_cast<std::size_t>(o - out), data + i,
                  size - i, controls, last);
  return {i + tail.Taken, static_cast<std::size_t>(o - out) + tail.Written};
}

#include "protocol/zmodem_codec_loops.inc"

}  // namespace sse2

// Everything defined from here to the pop is compiled for AVX2, and only
// called once the CPU is known to have it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace avx2 {

constexpr std::size_t kWidth = 32;

inline __m256i Load(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline void Copy(std::uint8_t* o, const std::uint8_t* p) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), Load(p));
}

inline __m256i Is(__m256i v, std::uint8_t byte) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(byte)));
}

inline unsigned UnescapeMarks(const std::uint8_t* p) {
  const __m256i v = Load(p);
  const __m256i low = _mm256_and_si256(v, _mm256_set1_epi8(0x7F));
  const __m256i m = _mm256_or_si256(
      Is(v, kDle), _mm256_or_si256(Is(low, kXonByte), Is(low, kXoffByte)));
  return static_cast<unsigned>(_mm256_movemask_epi8(m));
}

#include "protocol/zmodem_codec_loops.inc"

// 0xFF for each byte of the 32 at p to escape (EscapeMarks' bytes).
inline __m256i EscapeBytesMarked(const std::uint8_t* p, bool controls) {
  const __m256i v = Load(p);
  if (controls) {
    const __m256i high = _mm256_and_si256(v, _mm256_set1_epi8(0x60));
    return _mm256_cmpeq_epi8(high, _mm256_setzero_si256());
  }
  const __m256i seven = _mm256_set1_epi8(0x7F);
  const __m256i low = _mm256_and_si256(v, seven);
  const __m256i before = _mm256_and_si256(Load(p - 1), seven);
  __m256i m = _mm256_or_si256(Is(v, kDle), Is(low, 0x10));
  m = _mm256_or_si256(m,
                      _mm256_or_si256(Is(low, kXonByte), Is(low, kXoffByte)));
  return _mm256_or_si256(m, _mm256_and_si256(Is(low, 0x0D), Is(before, '@')));
}

// 8 bytes (the low half of `bytes`, the escaped ones already xor 0x40)
// spread to the output with a ZDLE before each escaped one.
inline std::uint8_t* Spread8(std::uint8_t* o, __m128i bytes, unsigned marks) {
  const __m128i shuffle = _mm_loadu_si128(
      reinterpret_cast<const __m128i*>(kSpread.Shuffle[marks].data()));
  const __m128i dles = _mm_loadu_si128(
      reinterpret_cast<const __m128i*>(kSpread.Dles[marks].data()));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                   _mm_or_si128(_mm_shuffle_epi8(bytes, shuffle), dles));
  return o + kSpread.Length[marks];
}

// The escaping loop without branches on the data: every 32 bytes go out
// as four groups of 8, each spread by its marks.
ZCodecStep SpreadLoop(std::uint8_t* out, std::size_t room,
                      const std::uint8_t* data, std::size_t size, bool controls,
                      std::uint8_t& last) {
  if (size == 0 || room < 2) return {};
  std::uint8_t* o = EscapeOne(
      out, data[0], controls ? kEscapeControlsTable : kEscapeTable, last);
  std::size_t i = 1;
  while (size - i >= kWidth &&
         room - static_cast<std::size_t>(o - out) >= 2 * kWidth + 16) {
    const std::uint8_t* p = data + i;
    const __m256i marked = EscapeBytesMarked(p, controls);
    const __m256i bytes = _mm256_xor_si256(
        Load(p), _mm256_and_si256(marked, _mm256_set1_epi8(0x40)));
    const auto marks = static_cast<unsigned>(_mm256_movemask_epi8(marked));
    const __m128i low = _mm256_castsi256_si128(bytes);
    const __m128i high = _mm256_extracti128_si256(bytes, 1);
    o = Spread8(o, low, marks & 0xFF);
    o = Spread8(o, _mm_srli_si128(low, 8), (marks >> 8) & 0xFF);
    o = Spread8(o, high, (marks >> 16) & 0xFF);
    o = Spread8(o, _mm_srli_si128(high, 8), marks >> 24);
    i += kWidth;
  }
  last = o[-1];
  const ZCodecStep tail =
      EscapeBytes(o, room - static_cast<std::size_t>(o - out), data + i,
                  size - i, controls, last);
  return {i + tail.Taken, static_cast<std::size_t>(o - out) + tail.Written};
}

}  // namespace avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif  // __x86_64__

ZCodecPath FindFastestPath() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return ZCodecPath::Avx2;
  return ZCodecPath::Sse2;
#else
  return ZCodecPath::Portable;
#endif
}

}  // namespace

ZCodecPath ZFastestPath() {
  static const ZCodecPath kFastest = FindFastestPath();
  return kFastest;
}

bool ZPathAvailable(ZCodecPath path) {
  return static_cast<std::uint8_t>(path) <=
         static_cast<std::uint8_t>(ZFastestPath());
}

ZCodecStep ZEscape(std::uint8_t* out, std::size_t room,
                   const std::uint8_t* data, std::size_t size, bool controls,
                   std::uint8_t& last, ZCodecPath path) {
#if defined(__x86_64__)
  if (path == ZCodecPath::Avx2 && ZPathAvailable(path))
    return avx2::SpreadLoop(out, room, data, size, controls, last);
  if (path != ZCodecPath::Portable)
    return sse2::EscapeLoop(out, room, data, size, controls, last);
#else
  (void)path;
#endif
  return EscapeBytes(out, room, data, size, controls, last);
}

ZCodecStep ZUnescape(std::uint8_t* out, std::size_t room,
                     const std::uint8_t* data, std::size_t size,
                     ZCodecPath path) {
#if defined(__x86_64__)
  if (path == ZCodecPath::Avx2 && ZPathAvailable(path))
    return avx2::UnescapeLoop(out, room, data, size);
  if (path != ZCodecPath::Portable)
    return sse2::UnescapeLoop(out, room, data, size);
#else
  (void)path;
#endif
  return UnescapeBytes(out, room, data, size);
}

}  // namespace vizave
