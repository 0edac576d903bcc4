// zmodem_frame_test.cc - ZMODEM headers and subpackets: exact bytes worked
// out by hand, round trips through the reader, and the noise the reader
// must see through (XON/XOFF, parity, garbage, cancel).
#include "protocol/zmodem_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/zmodem_reader.h"
#include "zmodem_peers.h"

namespace vizave {
namespace {

using ztest::Frame;
using ztest::FrameReader;

std::string S(const char* bytes, std::size_t n) {
  return std::string(bytes, n);
}

TEST(ZmodemFrameTest, KnownTranscripts) {
  // CRC-16 values worked out apart from the code under test.
  struct Case {
    std::string Made;
    std::string Expected;
  };
  const Case cases[] = {
      {ztest::Hex(kZRqInit),
       "**\x18"
       "B00000000000000\r\n\x11"},
      {ztest::Hex(kZFin),
       "**\x18"
       "B0800000000022d\r\n"},  // no XON
      {ztest::Hex(kZSkip),
       "**\x18"
       "B05000000002357\r\n\x11"},
      {ztest::HexFlags(kZRInit, kCanFdx | kCanOvio | kCanFc32),
       "**\x18"
       "B0100000023be50\r\n\x11"},
      {ztest::Hex(kZRPos, 0x1000),
       "**\x18"
       "B0900100000eb1f\r\n\x11"},
      {ztest::Binary(ZHeaderAt(kZData, 0)),
       S("*\x18"
         "C\x0a\x00\x00\x00\x00\xbc\xef\x92\x8c",
         12)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Expected, c.Made);
}

TEST(ZmodemFrameTest, HeadersRoundTripInEveryFormat) {
  // Positions made of the bytes the escaping must treat specially.
  const std::uint32_t positions[] = {0,          1,          0x18181818,
                                     0x11139193, 0x7FFF0D40, 0x8D40C00D,
                                     0xFFFFFFFF, 0x00102030};
  for (const ZmodemFormat format :
       {ZmodemFormat::Hex, ZmodemFormat::Bin16, ZmodemFormat::Bin32}) {
    for (std::uint8_t type = 0; type <= kZStdErr; ++type) {
      for (const std::uint32_t position : positions) {
        const ZmodemHeader header = ZHeaderAt(type, position);
        std::string bytes;
        ZmodemEncoder encoder;
        if (format == ZmodemFormat::Hex) {
          AppendHexHeader(bytes, encoder, header);
        } else {
          AppendBinaryHeader(bytes, encoder, header,
                             format == ZmodemFormat::Bin32);
        }
        FrameReader reader;
        const std::vector<Frame> frames = reader.Read(bytes);
        ASSERT_EQ(1u, frames.size()) << int(type) << " " << position;
        EXPECT_EQ(type, frames[0].Header.Type);
        EXPECT_EQ(position, ZPosition(frames[0].Header));
        EXPECT_EQ(format, frames[0].Header.Format);
        EXPECT_EQ(0, reader.Bad);
      }
    }
  }
}

TEST(ZmodemFrameTest, ReaderSeesThroughNoise) {
  const std::string skip = ztest::Hex(kZSkip);
  std::string parity;  // every byte with bit 7 set
  for (const char c : skip) parity.push_back(static_cast<char>(c | 0x80));
  struct Case {
    const char* What;
    std::string Bytes;
  };
  std::vector<Case> cases = {
      {"plain", skip},
      {"parity on every byte", parity},
      {"garbage before", "login: \r\n*x*\x18Z**" + skip},
      {"typing, then the header", "rz\r" + skip},
  };
  for (const char noise : {'\x11', '\x13', '\x91', '\x93'}) {
    for (std::size_t at = 1; at < skip.size(); ++at) {
      std::string bytes = skip;
      bytes.insert(at, 1, noise);
      cases.push_back({"XON/XOFF inside", bytes});
    }
  }
  // Binary headers and subpackets with XON/XOFF mixed in.
  std::string binary = ztest::Binary(ZHeaderAt(kZSkip, 0x11131193)) +
                       ztest::Binary(ZHeaderAt(kZSkip, 0x11131193), false);
  for (std::size_t at = binary.size() - 1; at > 3; at -= 3) {
    binary.insert(at, 1, '\x11');
  }
  cases.push_back({"binary with XON", binary});
  for (const Case& c : cases) {
    FrameReader reader;
    const std::vector<Frame> frames = reader.Read(c.Bytes);
    ASSERT_FALSE(frames.empty()) << c.What;
    for (const Frame& frame : frames) {
      EXPECT_TRUE(frame.IsHeader) << c.What;
      EXPECT_EQ(kZSkip, frame.Header.Type) << c.What;
    }
    EXPECT_EQ(0, reader.Bad) << c.What;
  }
}

TEST(ZmodemFrameTest, DamagedHeadersAreBad) {
  const std::string cases[] = {
      "**\x18"
      "B0500000000235\x01",  // not a hex digit
      "**\x18"
      "B05000000002358\r\n",  // wrong CRC
      ztest::Binary(ZHeaderAt(kZEof, 7)).replace(4, 1, "\x01"),
      std::string("*\x18"
                  "A\x18k",
                  5),  // a frame end in a header
  };
  for (const std::string& bytes : cases) {
    FrameReader reader;
    EXPECT_TRUE(reader.Read(bytes).empty());
    EXPECT_EQ(1, reader.Bad);
  }
}

TEST(ZmodemFrameTest, SubpacketsRoundTripWithEveryByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  all += "@\r@\x8d\xc0\r";  // CR after @
  for (const bool crc32 : {false, true}) {
    for (const std::uint8_t end : {kZCrcE, kZCrcG, kZCrcQ, kZCrcW}) {
      for (const bool controls : {false, true}) {
        std::string bytes = ztest::Binary(ZHeaderAt(kZData, 0), crc32);
        ZmodemEncoder encoder;
        encoder.EscapeControls = controls;
        AppendSubpacket(bytes, encoder,
                        reinterpret_cast<const std::uint8_t*>(all.data()),
                        all.size(), end, crc32);
        FrameReader reader;
        const std::vector<Frame> frames = reader.Read(bytes);
        ASSERT_EQ(2u, frames.size());
        EXPECT_EQ(all, frames[1].Data);
        EXPECT_EQ(end, frames[1].End);
        EXPECT_EQ(0, reader.Bad);
      }
    }
  }
}

TEST(ZmodemFrameTest, EscapingCoversWhatTheLineMayEat) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (const bool controls : {false, true}) {
    std::string bytes;
    ZmodemEncoder encoder;
    encoder.EscapeControls = controls;
    AppendSubpacket(bytes, encoder,
                    reinterpret_cast<const std::uint8_t*>(all.data()),
                    all.size(), kZCrcW, true);
    // Drop each escape pair; what is left goes raw on the line.
    std::string raw;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\x18') {
        ++i;
      } else {
        raw.push_back(bytes[i]);
      }
    }
    for (const char c : std::string("\x10\x11\x13\x90\x91\x93\x98", 7)) {
      EXPECT_EQ(std::string::npos, raw.find(c)) << controls << int(c);
    }
    for (const char c : raw) {
      const auto byte = static_cast<std::uint8_t>(c);
      if (controls) {
        EXPECT_NE(0, byte & 0x60) << int(byte);
      }
    }
    if (!controls) {
      EXPECT_NE(std::string::npos, raw.find('\x01'));
    }
  }
  // CR after @ is escaped even without ESCCTL; CR elsewhere is not.
  EXPECT_EQ(S("@\x18M\x18k", 5), ztest::Subpacket("@\r", kZCrcW).substr(0, 5));
  EXPECT_EQ(S("a\r\x18k", 4), ztest::Subpacket("a\r", kZCrcW).substr(0, 4));
}

TEST(ZmodemFrameTest, DamagedSubpacketsAreBad) {
  const std::string header = ztest::Binary(ZHeaderAt(kZData, 0));
  std::string flipped = ztest::Subpacket("hello world", kZCrcG);
  flipped[3] ^= 0x01;
  const std::string cases[] = {
      flipped, std::string("abc\x18\x05", 5),             // not an escape
      ztest::Subpacket(std::string(70000, 'x'), kZCrcE),  // too long
  };
  for (const std::string& bytes : cases) {
    FrameReader reader;
    const std::vector<Frame> frames = reader.Read(header + bytes);
    EXPECT_EQ(1u, frames.size());
    EXPECT_EQ(1, reader.Bad);
  }
  // After a bad subpacket the reader hunts for the next header.
  FrameReader reader;
  const std::vector<Frame> frames = reader.Read(
      header + flipped + ztest::Subpacket("x", kZCrcW) + ztest::Hex(kZEof, 3));
  ASSERT_EQ(2u, frames.size());
  EXPECT_EQ(kZEof, frames[1].Header.Type);
}

TEST(ZmodemFrameTest, FiveCansInARowCancel) {
  struct Case {
    std::string Bytes;
    bool Cancelled;
  };
  const std::string header = ztest::Binary(ZHeaderAt(kZData, 0));
  const Case cases[] = {
      {std::string(5, '\x18'), true},
      {std::string(4, '\x18'), false},
      {"\x18\x18\x18\x18x\x18", false},
      {"**\x18"
       "B0a" +
           std::string(5, '\x18'),
       true},
      {header + "some data" + std::string(5, '\x18'), true},
      {header + ztest::Subpacket(std::string(40, '\x18'), kZCrcW), false},
  };
  for (const Case& c : cases) {
    FrameReader reader;
    reader.Read(c.Bytes);
    EXPECT_EQ(c.Cancelled, reader.Cancelled) << c.Bytes.size();
  }
}

}  // namespace
}  // namespace vizave
