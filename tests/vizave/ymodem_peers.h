// ymodem_peers.h - what the YMODEM tests share to play the peer: the exact
// frames a well-behaved peer puts on the line, and file contents whose
// end looks like padding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "memory_files.h"
#include "protocol/ymodem_block.h"
#include "protocol/ymodem_header.h"

namespace vizave::ymodem_test {

/// One control byte as a string.
inline std::string Byte(std::uint8_t byte) {
  return std::string(1, static_cast<char>(byte));
}

/// A data block as a peer frames it: `data` padded with CPMEOF.
inline std::string DataBlock(std::uint8_t number, const std::string& data,
                             std::size_t blockSize,
                             YmodemCheck check = YmodemCheck::Crc16) {
  std::string out;
  AppendYmodemBlock(out, number, test::U8(data), data.size(), blockSize,
                    kCpmEof, check);
  return out;
}

/// Block 0 with the raw header text `fields` (name, NUL, fields).
inline std::string HeaderBlock(const std::string& fields,
                               YmodemCheck check = YmodemCheck::Crc16) {
  std::string out;
  const std::size_t size =
      fields.size() < kShortBlock ? kShortBlock : kLongBlock;
  AppendYmodemBlock(out, 0, test::U8(fields), fields.size(), size, 0, check);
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
