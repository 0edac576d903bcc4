// zmodem_codec_test.cc - the codec's vector paths give the bytes of the
// portable one: escaping and reading random and adversarial data, with
// the CRCs' fast forms against their reference forms.
#include "protocol/zmodem_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "protocol/crc.h"
#include "protocol/zmodem_frame.h"
#include "protocol/zmodem_reader.h"

namespace vizave {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<ZCodecPath> Paths() {
  std::vector<ZCodecPath> paths;
  for (const ZCodecPath path :
       {ZCodecPath::Portable, ZCodecPath::Sse2, ZCodecPath::Avx2}) {
    if (ZPathAvailable(path)) paths.push_back(path);
  }
  return paths;
}

Bytes Random(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Data that makes the vector loops work hardest: every byte the escaping
// or the reader looks at, at and across every vector boundary.
std::vector<Bytes> Adversarial() {
  std::vector<Bytes> cases;
  const Bytes special = {0x18, 0x10, 0x90, 0x11, 0x91, 0x13, 0x93,
                         0x0D, 0x8D, '@',  0xC0, 0x98, 0x7F, 0xFF};
  Bytes all(256);
  for (unsigned i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  cases.push_back(all);
  for (const std::uint8_t b : special) cases.emplace_back(100, b);
  // '@' then CR at each offset around the 16- and 32-byte steps.
  for (std::size_t at = 0; at < 70; ++at) {
    Bytes bytes(80, 'x');
    bytes[at] = (at % 2) ? 0xC0 : '@';
    bytes[at + 1] = (at % 3) ? 0x0D : 0x8D;
    cases.push_back(bytes);
  }
  std::mt19937 random(7);
  for (int n = 0; n < 200; ++n) {
    Bytes bytes(random() % 300);
    for (std::uint8_t& b : bytes)
      b = random() % 2 ? special[random() % special.size()]
                       : static_cast<std::uint8_t>(random());
    cases.push_back(bytes);
  }
  for (std::size_t size = 0; size < 70; ++size)
    cases.push_back(Random(size, static_cast<std::uint32_t>(size)));
  cases.push_back(Random(8192, 1));
  cases.push_back(Random(100000, 2));
  return cases;
}

std::string Subpacket(const Bytes& data, ZCodecPath path, bool controls,
                      bool crc32, std::uint8_t last, std::uint8_t& lastOut) {
  ZmodemEncoder encoder;
  encoder.Path = path;
  encoder.EscapeControls = controls;
  encoder.Last = last;
  std::string out = "prefix";
  AppendSubpacket(out, encoder, data.data(), data.size(), kZCrcG, crc32);
  lastOut = encoder.Last;
  return out;
}

TEST(ZmodemCodecTest, EveryPathEscapesAsThePortableOne) {
  for (const Bytes& data : Adversarial()) {
    for (const bool controls : {false, true}) {
      for (const std::uint8_t last : {std::uint8_t{0}, std::uint8_t{'@'}}) {
        std::uint8_t lastWanted = 0;
        const std::string wanted = Subpacket(data, ZCodecPath::Portable,
                                             controls, true, last, lastWanted);
        for (const ZCodecPath path : Paths()) {
          std::uint8_t lastGot = 0;
          EXPECT_EQ(wanted,
                    Subpacket(data, path, controls, true, last, lastGot))
              << int(path) << " size " << data.size();
          EXPECT_EQ(lastWanted, lastGot);
        }
      }
    }
  }
}

TEST(ZmodemCodecTest, EscapeStopsAtItsRoomAndGoesOn) {
  // Any room: what is taken is whole, and taking the rest gives the same.
  const Bytes data = Adversarial()[0];
  for (const ZCodecPath path : Paths()) {
    for (std::size_t room = 2; room < 80; ++room) {
      std::uint8_t last = 0;
      std::string out;
      std::size_t done = 0;
      while (done < data.size()) {
        std::uint8_t piece[80];
        const ZCodecStep step = ZEscape(piece, room, data.data() + done,
                                        data.size() - done, false, last, path);
        ASSERT_GT(step.Taken, 0u);
        ASSERT_LE(step.Written, room);
        out.append(reinterpret_cast<const char*>(piece), step.Written);
        done += step.Taken;
      }
      std::uint8_t lastWanted = 0;
      const std::string whole =
          Subpacket(data, ZCodecPath::Portable, false, true, 0, lastWanted);
      EXPECT_EQ(whole.substr(6, out.size()), out) << room;
    }
  }
}

struct Seen {
  std::vector<ZRead> Events;
  std::vector<Bytes> Data;
};

// Reads `line` in pieces of `piece` bytes as a machine does: runs first,
// then a byte at a time; or, with `byBytes`, only a byte at a time.
Seen ReadLine(const std::string& line, std::size_t piece, ZCodecPath path,
              bool byBytes) {
  ZmodemReader reader;
  reader.Path = path;
  Seen seen;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  for (std::size_t from = 0; from < line.size(); from += piece) {
    const std::size_t size = std::min(piece, line.size() - from);
    const std::uint8_t* data = bytes + from;
    for (std::size_t i = 0; i < size; ++i) {
      if (!byBytes) {
        const std::size_t run = ZReadDataRun(reader, data + i, size - i);
        if (run > 0) {
          i += run - 1;
          continue;
        }
      }
      const ZRead read = ZReadByte(reader, data[i]);
      if (read == ZRead::Nothing) continue;
      seen.Events.push_back(read);
      if (read == ZRead::Header) ZExpectData(reader, 1024);
      if (read == ZRead::Subpacket) seen.Data.push_back(reader.Data);
    }
  }
  return seen;
}

TEST(ZmodemCodecTest, EveryPathReadsAsByteAtATime) {
  // Subpackets of the adversarial data, with flow control and damage
  // thrown in: escapes split by XON, bad escapes, ZDLE ZDLE, cancels, a
  // subpacket past the limit.
  std::mt19937 random(3);
  const char* noise[] = {"\x11",     "\x93",     "\x18\x11Q",
                         "\x18\x01", "\x18\x18", "\x18\x18\x18\x18\x18",
                         "\x18h"};
  std::string line;
  for (const Bytes& data : Adversarial()) {
    if (data.size() > 2000) continue;
    ZmodemEncoder encoder;
    const bool crc32 = random() % 2;
    AppendBinaryHeader(line, encoder, ZHeaderAt(kZData, 0), crc32);
    AppendSubpacket(line, encoder, data.data(), data.size(), kZCrcG, crc32);
    if (random() % 4 == 0) {
      const std::size_t at = random() % line.size();
      line.insert(at, noise[random() % std::size(noise)]);
    }
    AppendSubpacket(line, encoder, data.data(), data.size() / 2, kZCrcE, crc32);
  }
  Bytes big = Random(3000, 9);
  ZmodemEncoder encoder;
  AppendBinaryHeader(line, encoder, ZHeaderAt(kZData, 0), true);
  AppendSubpacket(line, encoder, big.data(), big.size(), kZCrcE, true);

  const Seen wanted = ReadLine(line, line.size(), ZCodecPath::Portable, true);
  ASSERT_GT(wanted.Data.size(), 400u);
  for (const ZCodecPath path : Paths()) {
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, line.size()}) {
      const Seen got = ReadLine(line, piece, path, false);
      EXPECT_EQ(wanted.Events, got.Events) << int(path) << " " << piece;
      EXPECT_EQ(wanted.Data, got.Data) << int(path) << " " << piece;
    }
  }
}

TEST(ZmodemCodecTest, FastCrcsAgreeWithTheReference) {
  const Bytes data = Random(70000, 5);
  std::mt19937 random(11);
  for (int n = 0; n < 300; ++n) {
    const std::size_t from = random() % 64;
    const std::size_t size = n < 100 ? n : random() % (data.size() - from);
    const std::uint8_t* p = data.data() + from;
    const std::uint32_t reg = random();
    EXPECT_EQ(Crc32UpdateReference(reg, p, size), Crc32Update(reg, p, size));
    EXPECT_EQ(Crc32UpdateReference(reg, p, size),
              Crc32UpdateTables(reg, p, size));
    const auto crc = static_cast<std::uint16_t>(random());
    EXPECT_EQ(Crc16Reference(p, size, crc), Crc16(p, size, crc));
  }
}

}  // namespace
}  // namespace vizave
