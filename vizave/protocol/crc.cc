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

constexpr std::array<std::uint32_t, 256> MakeCrc32Table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    table[i] = crc;
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kCrc16Table = MakeCrc16Table();
constexpr std::array<std::uint32_t, 256> kCrc32Table = MakeCrc32Table();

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
  return kCrc32Table[(reg ^ byte) & 0xFF] ^ (reg >> 8);
}

std::uint32_t Crc32Update(std::uint32_t reg, const std::uint8_t* data,
                          std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) reg = Crc32Byte(reg, data[i]);
  return reg;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  return ~Crc32Update(kCrc32Start, data, size);
}

}  // namespace vizave
