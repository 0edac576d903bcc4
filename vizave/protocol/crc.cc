// crc.cc - the CRC-16 and CRC-32 tables, built once at compile time.
#include "crc.h"

#include <array>

namespace vizave {
namespace {

constexpr std::array<std::uint16_t, 256> MakeCrc16Table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021
                                                      : crc << 1);
    }
    table[i] = crc;
  }
  return table;
}

// Eight tables, so that eight bytes take one step ("slicing by 8"):
// table k gives the effect of a byte followed by k zero bytes.
using Crc32Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Crc32Tables MakeCrc32Tables() {
  Crc32Tables tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    tables[0][i] = crc;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint32_t previous = tables[k - 1][i];
      tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  }
  return tables;
}

// Four bytes as a little-endian word, whatever the machine's order.
std::uint32_t Word(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
         std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
}

constexpr std::array<std::uint16_t, 256> kCrc16Table = MakeCrc16Table();
constexpr Crc32Tables kCrc32Tables = MakeCrc32Tables();

}  // namespace

std::uint16_t Crc16Byte(std::uint16_t crc, std::uint8_t byte) {
  return static_cast<std::uint16_t>((crc << 8) ^
                                    kCrc16Table[((crc >> 8) ^ byte) & 0xFF]);
}

std::uint16_t Crc16(const std::uint8_t* data, std::size_t size,
                    std::uint16_t crc) {
  for (std::size_t i = 0; i < size; ++i) crc = Crc16Byte(crc, data[i]);
  return crc;
}

std::uint32_t Crc32Byte(std::uint32_t reg, std::uint8_t byte) {
  return kCrc32Tables[0][(reg ^ byte) & 0xFF] ^ (reg >> 8);
}

std::uint32_t Crc32Update(std::uint32_t reg, const std::uint8_t* data,
                          std::size_t size) {
  const Crc32Tables& t = kCrc32Tables;
  for (; size >= 8; data += 8, size -= 8) {
    const std::uint32_t low = Word(data) ^ reg;
    const std::uint32_t high = Word(data + 4);
    reg = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^
          t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][high & 0xFF] ^
          t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^
          t[0][high >> 24];
  }
  for (std::size_t i = 0; i < size; ++i) reg = Crc32Byte(reg, data[i]);
  return reg;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  return ~Crc32Update(kCrc32Start, data, size);
}

}  // namespace vizave
