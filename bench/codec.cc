// codec.cc - the ZMODEM codec and the CRCs in isolation: nanoseconds per
// data byte of CRC-32, CRC-16, the encoder (escaping and CRC-32, whole
// 8 KiB subpackets) and the reader (unescaping and CRC-32, the stream
// read 4 KiB at a time as a machine reads it), on random data.
//
//   codec [ROUNDS]
//
// Each figure is timed ROUNDS times (25 by default) over 8 MiB (256 KiB
// 32 times) in the thread's CPU time, the fastest and the median
// printed; with the vector paths built in, the encoder and the reader
// are timed on each path this CPU has, the portable one first. Built by
// CMake as codec_bench.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "protocol/crc.h"
#include "protocol/zmodem_frame.h"
#include "protocol/zmodem_reader.h"
#if __has_include("protocol/zmodem_codec.h")
#define CODEC_PATHS 1
#endif

namespace {

// The thread's own CPU time: on a shared machine the time it was not
// running is left out (a sibling hyperthread's load is not).
double CpuNanos() {
  struct timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 +
         static_cast<double>(now.tv_nsec);
}

// 256 KiB of data, about what a sender holds in its caches (a 64 KiB read
// from the file, the subpackets made from it), each round over it 32 times.
constexpr std::size_t kBytes = std::size_t{256} << 10;  // whole blocks
constexpr int kRepeat = 32;
constexpr std::size_t kBlock = 8192;

volatile std::uint32_t Sink;

struct Figure {
  double Fastest = 0;
  double Median = 0;
};

template <typename Work>
Figure Time(int rounds, std::size_t bytes, Work work) {
  std::vector<double> each;
  work();  // warm the caches and the tables
  for (int r = 0; r < rounds; ++r) {
    const double start = CpuNanos();
    for (int n = 0; n < kRepeat; ++n) work();
    each.push_back((CpuNanos() - start) / static_cast<double>(bytes) / kRepeat);
  }
  std::sort(each.begin(), each.end());
  return {each.front(), each[each.size() / 2]};
}

void Print(const char* what, Figure f) {
  std::printf("%-34s %7.3f ns/byte fastest, %7.3f median\n", what, f.Fastest,
              f.Median);
}

// The encoder: 8 KiB subpackets of the data, as a sender makes them.
std::size_t Encode(const std::vector<std::uint8_t>& data, std::string& out,
                   vizave::ZmodemEncoder& encoder) {
  out.clear();
  std::size_t written = 0;
  for (std::size_t at = 0; at < data.size(); at += kBlock) {
    vizave::AppendSubpacket(out, encoder, data.data() + at,
                            std::min(kBlock, data.size() - at), vizave::kZCrcG,
                            true);
    written += out.size();
    out.clear();
  }
  return written;
}

// The reader: the stream in 4 KiB reads, runs first, as the receiving
// machine takes it; the number of subpackets read.
std::size_t Decode(const std::string& line, vizave::ZmodemReader& reader) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  std::size_t good = 0;
  for (std::size_t from = 0; from < line.size(); from += 4096) {
    const std::size_t size = std::min<std::size_t>(4096, line.size() - from);
    const std::uint8_t* data = bytes + from;
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t run = vizave::ZReadDataRun(reader, data + i, size - i);
      if (run > 0) {
        i += run - 1;
        continue;
      }
      const vizave::ZRead read = vizave::ZReadByte(reader, data[i]);
      if (read == vizave::ZRead::Header) vizave::ZExpectData(reader, kBlock);
      if (read == vizave::ZRead::Subpacket) ++good;
    }
  }
  return good;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 25;
  std::mt19937 random(1);
  std::vector<std::uint8_t> data(kBytes);
  for (std::uint8_t& b : data) b = static_cast<std::uint8_t>(random());

#if defined(CODEC_PATHS)
  std::printf("CRC-32 through libdeflate: %s\n",
              vizave::Crc32FromLibrary() ? "yes" : "no");
#endif
  // The CRCs over 8 KiB pieces, as a subpacket is checked.
  auto crc32 = [&](auto update) {
    return [&, update] {
      std::uint32_t reg = vizave::kCrc32Start;
      for (std::size_t at = 0; at < kBytes; at += kBlock)
        reg = update(reg, data.data() + at, kBlock);
      Sink = reg;
    };
  };
  Print("CRC-32", Time(rounds, kBytes, crc32(vizave::Crc32Update)));
#if defined(CODEC_PATHS)
  Print("CRC-32, tables (8 a step)",
        Time(rounds, kBytes, crc32(vizave::Crc32UpdateTables)));
  Print("CRC-32, one table (reference)",
        Time(rounds, kBytes, crc32(vizave::Crc32UpdateReference)));
#endif
  auto crc16 = [&](auto update) {
    return [&, update] {
      std::uint16_t crc = 0;
      for (std::size_t at = 0; at < kBytes; at += 1024)
        crc = update(data.data() + at, 1024, crc);
      Sink = crc;
    };
  };
  Print("CRC-16", Time(rounds, kBytes, crc16(vizave::Crc16)));
#if defined(CODEC_PATHS)
  Print("CRC-16, one table (reference)",
        Time(rounds, kBytes, crc16(vizave::Crc16Reference)));
#endif

  struct Named {
    const char* Name;
    int Path;
  };
  std::vector<Named> paths = {{"default", -1}};
#if defined(CODEC_PATHS)
  paths = {{"portable", 0}, {"SSE2", 1}, {"AVX2", 2}};
#endif
  std::string line;
  {
    vizave::ZmodemEncoder encoder;
    vizave::AppendBinaryHeader(line, encoder,
                               vizave::ZHeaderAt(vizave::kZData, 0), true);
    for (std::size_t at = 0; at < kBytes; at += kBlock)
      vizave::AppendSubpacket(line, encoder, data.data() + at,
                              std::min(kBlock, kBytes - at), vizave::kZCrcG,
                              true);
  }
  std::printf("line bytes for %zu data bytes: %zu\n", kBytes, line.size());
#if defined(CODEC_PATHS)
  std::printf("the engine's path: %s\n",
              paths[static_cast<std::size_t>(vizave::ZFastestPath())].Name);
#endif
  for (const Named& named : paths) {
    vizave::ZmodemEncoder encoder;
    vizave::ZmodemReader reader;
#if defined(CODEC_PATHS)
    const auto path = static_cast<vizave::ZCodecPath>(named.Path);
    if (!vizave::ZPathAvailable(path)) continue;
    encoder.Path = path;
    reader.Path = path;
#endif
    std::string out;
    std::size_t written = 0;
    const Figure encode =
        Time(rounds, kBytes, [&] { written = Encode(data, out, encoder); });
    std::size_t good = 0;
    const Figure decode = Time(rounds, kBytes, [&] {
      vizave::ZSeekHeader(reader);
      good = Decode(line, reader);
    });
    if (written != line.size() - 12 || good != (kBytes + kBlock - 1) / kBlock) {
      std::printf("%s: wrong result (%zu bytes, %zu subpackets)\n", named.Name,
                  written, good);
      return 1;
    }
    std::string what = std::string("encoder (escape + CRC-32), ") + named.Name;
    Print(what.c_str(), encode);
    what = std::string("reader (unescape + CRC-32), ") + named.Name;
    Print(what.c_str(), decode);
  }
  return 0;
}
