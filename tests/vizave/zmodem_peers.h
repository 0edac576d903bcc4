// zmodem_peers.h - what the ZMODEM tests share to play the peer: a reader
// that splits a machine's output into headers and subpackets, and the
// bytes of headers and subpackets as a peer frames them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "memory_files.h"
#include "protocol/zmodem_frame.h"
#include "protocol/zmodem_reader.h"

namespace vizave::ztest {

/// One thing read from a machine's output.
struct Frame {
  bool IsHeader = true;
  ZmodemHeader Header;   ///< IsHeader
  std::string Data;      ///< a subpacket's data
  std::uint8_t End = 0;  ///< a subpacket's frame end
};

/// Reads frames from output, expecting data after ZFILE, ZDATA, ZSINIT and
/// ZCOMMAND headers.
struct FrameReader {
  ZmodemReader Reader;
  int Bad = 0;
  bool Cancelled = false;
  std::vector<Frame> Read(const std::string& bytes) {
    std::vector<Frame> frames;
    for (const char c : bytes) {
      switch (ZReadByte(Reader, static_cast<std::uint8_t>(c))) {
        case ZRead::Header: {
          Frame frame;
          frame.Header = Reader.Header;
          const std::uint8_t t = frame.Header.Type;
          if (t == kZFile || t == kZData || t == kZSInit || t == kZCommand) {
            ZExpectData(Reader, 1 << 16);
          }
          frames.push_back(frame);
          break;
        }
        case ZRead::Subpacket: {
          Frame frame;
          frame.IsHeader = false;
          frame.Data.assign(Reader.Data.begin(), Reader.Data.end());
          frame.End = Reader.FrameEnd;
          frames.push_back(frame);
          break;
        }
        case ZRead::BadHeader:
        case ZRead::BadSubpacket:
          ++Bad;
          break;
        case ZRead::Cancelled:
          Cancelled = true;
          break;
        case ZRead::Nothing:
          break;
      }
    }
    return frames;
  }
};

/// A hex header's bytes.
inline std::string Hex(std::uint8_t type, std::uint32_t position = 0) {
  std::string out;
  ZmodemEncoder encoder;
  AppendHexHeader(out, encoder, ZHeaderAt(type, position));
  return out;
}

/// A hex header with flags.
inline std::string HexFlags(std::uint8_t type, std::uint8_t zf0,
                            std::uint8_t zf1 = 0, std::uint8_t zf2 = 0,
                            std::uint8_t zf3 = 0) {
  std::string out;
  ZmodemEncoder encoder;
  AppendHexHeader(out, encoder, ZHeaderFlags(type, zf0, zf1, zf2, zf3));
  return out;
}

/// A binary header's bytes.
inline std::string Binary(const ZmodemHeader& header, bool crc32 = true) {
  std::string out;
  ZmodemEncoder encoder;
  AppendBinaryHeader(out, encoder, header, crc32);
  return out;
}

/// A subpacket's bytes.
inline std::string Subpacket(const std::string& data, std::uint8_t end,
                             bool crc32 = true) {
  std::string out;
  ZmodemEncoder encoder;
  AppendSubpacket(out, encoder,
                  reinterpret_cast<const std::uint8_t*>(data.data()),
                  data.size(), end, crc32);
  return out;
}

}  // namespace vizave::ztest
