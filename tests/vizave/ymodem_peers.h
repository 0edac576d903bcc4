// ymodem_peers.h - memory files and scripted-peer helpers for the YMODEM
// tests: a FileSource over strings, a FileSink that records what it got,
// and the exact frames a well-behaved peer puts on the line.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "protocol/transfer_machine.h"
#include "protocol/ymodem_block.h"
#include "protocol/ymodem_header.h"

namespace vizave::ymodem_test {

/// A FileSource over strings; Open fails for the indexes in FailOpen,
/// Read fails at and after FailReadAt.
struct MemorySource : FileSource {
  std::vector<std::string> Contents;        ///< one per file
  std::set<std::size_t> FailOpen;           ///< indexes whose Open fails
  std::uint64_t FailReadAt = kUnknownSize;  ///< Read at or past: -1
  std::size_t OpenIndex = 0;                ///< index of the open file
  int Opens = 0;                            ///< successful Open calls
  int Closes = 0;                           ///< Close calls

  bool Open(std::size_t index) override {
    if (FailOpen.count(index) != 0 || index >= Contents.size()) return false;
    OpenIndex = index;
    ++Opens;
    return true;
  }
  long Read(std::uint64_t offset, std::uint8_t* data,
            std::size_t size) override {
    if (offset >= FailReadAt) return -1;
    const std::string& file = Contents[OpenIndex];
    if (offset >= file.size()) return 0;
    std::size_t n = file.size() - offset;
    if (n > size) n = size;
    // Hand out at most 300 bytes a call: the sender must loop.
    if (n > 300) n = 300;
    file.copy(reinterpret_cast<char*>(data), n, offset);
    return static_cast<long>(n);
  }
  void Close() override { ++Closes; }
};

/// One file as a MemorySink saw it.
struct SunkFile {
  IncomingFile Info;      ///< what Begin was given
  std::string Data;       ///< every byte Write took, in order
  bool Ended = false;     ///< End was called
  bool Complete = false;  ///< End's argument
};

/// A FileSink that keeps everything in memory.
struct MemorySink : FileSink {
  std::vector<SunkFile> Files;                   ///< every Begin, taken or not
  std::set<std::string> Refuse;                  ///< names Begin declines
  std::size_t FailWriteAfter = ~std::size_t{0};  ///< bytes before Write fails
  bool EndResult = true;                         ///< what End(true) answers
  int Ends = 0;                                  ///< End calls

  bool Begin(const IncomingFile& file) override {
    Files.push_back({file, {}, false, false});
    return Refuse.count(file.Name) == 0;
  }
  bool Write(const std::uint8_t* data, std::size_t size) override {
    SunkFile& file = Files.back();
    if (file.Data.size() + size > FailWriteAfter) return false;
    file.Data.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  bool End(bool complete) override {
    ++Ends;
    Files.back().Ended = true;
    Files.back().Complete = complete;
    return complete ? EndResult : true;
  }
};

/// The bytes of a string as a pointer for Input.
inline const std::uint8_t* U8(const std::string& text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

/// One control byte as a string.
inline std::string Byte(std::uint8_t byte) {
  return std::string(1, static_cast<char>(byte));
}

/// A data block as a peer frames it: `data` padded with CPMEOF.
inline std::string DataBlock(std::uint8_t number, const std::string& data,
                             std::size_t blockSize,
                             YmodemCheck check = YmodemCheck::Crc16) {
  std::string out;
  AppendYmodemBlock(out, number, U8(data), data.size(), blockSize, kCpmEof,
                    check);
  return out;
}

/// Block 0 with the raw header text `fields` (name, NUL, fields).
inline std::string HeaderBlock(const std::string& fields,
                               YmodemCheck check = YmodemCheck::Crc16) {
  std::string out;
  const std::size_t size =
      fields.size() < kShortBlock ? kShortBlock : kLongBlock;
  AppendYmodemBlock(out, 0, U8(fields), fields.size(), size, 0, check);
  return out;
}

/// The deterministic test content of `size` bytes, ending in CPMEOF bytes
/// so that padding and data look alike.
inline std::string Content(std::size_t size, std::uint32_t seed) {
  std::string data(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    data[i] = static_cast<char>(x >> 24);
  }
  for (std::size_t i = size > 3 ? size - 3 : 0; i < size; ++i) {
    data[i] = static_cast<char>(kCpmEof);
  }
  return data;
}

}  // namespace vizave::ymodem_test
