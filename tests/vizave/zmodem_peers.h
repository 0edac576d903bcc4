// zmodem_peers.h - what the ZMODEM tests share: files in memory, a sink
// that records what it was given, and a reader that splits a machine's
// output into headers and subpackets, so that a test can play the peer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/transfer_machine.h"
#include "protocol/zmodem_frame.h"
#include "protocol/zmodem_reader.h"

namespace vizave::ztest {

/// Files held in memory; Open fails for the indexes in FailOpen.
struct MemorySource : FileSource {
  std::vector<std::string> Contents;
  std::vector<std::size_t> FailOpen;
  std::size_t OpenIndex = 0;
  int Opens = 0;
  int Closes = 0;
  bool Open(std::size_t index) override {
    for (const std::size_t bad : FailOpen) {
      if (bad == index) return false;
    }
    OpenIndex = index;
    ++Opens;
    return true;
  }
  long Read(std::uint64_t offset, std::uint8_t* data,
            std::size_t size) override {
    const std::string& file = Contents[OpenIndex];
    if (offset >= file.size()) return 0;
    const std::size_t n =
        std::min<std::size_t>(size, file.size() - std::size_t(offset));
    for (std::size_t i = 0; i < n; ++i) {
      data[i] = static_cast<std::uint8_t>(file[std::size_t(offset) + i]);
    }
    return long(n);
  }
  void Close() override { ++Closes; }
};

/// One file as the sink saw it.
struct SunkFile {
  IncomingFile Offer;
  std::string Data;
  bool Ended = false;
  bool Complete = false;
};

/// Records every file; can refuse, or fail writes or the end.
struct MemorySink : FileSink {
  std::vector<SunkFile> Files;
  bool Refuse = false;
  std::string RefuseName;  ///< refuse only the file of this name
  bool FailWrite = false;
  bool FailEnd = false;
  std::uint64_t Free = kUnknownSize;  ///< what FreeBytes answers
  std::uint64_t FreeBytes() override { return Free; }
  bool Begin(const IncomingFile& file) override {
    if (Refuse || (!RefuseName.empty() && file.Name == RefuseName)) {
      return false;
    }
    Files.push_back(SunkFile{file, {}, false, false});
    return true;
  }
  bool Write(const std::uint8_t* data, std::size_t size) override {
    if (FailWrite) return false;
    Files.back().Data.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  bool End(bool complete) override {
    Files.back().Ended = true;
    Files.back().Complete = complete;
    return !FailEnd;
  }
};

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

/// Bytes 0..n-1 of a fixed pseudo-random sequence with every byte value.
inline std::string Pattern(std::size_t n, std::uint32_t seed = 1) {
  std::string out(n, '\0');
  std::uint32_t x = seed * 2654435761u + 12345u;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = static_cast<char>(i % 512 < 256 ? i % 256 : x >> 24);
  }
  return out;
}

/// The events of one kind for one file.
inline std::vector<FileEvent> EventsOf(const MachineIo& io, EventKind kind) {
  std::vector<FileEvent> out;
  for (const FileEvent& event : io.Events) {
    if (event.Kind == kind) out.push_back(event);
  }
  return out;
}

}  // namespace vizave::ztest
