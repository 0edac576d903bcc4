// crc.cc - the CRC-16 and CRC-32 tables, built once at compile time, and
// CRC-32 through libdeflate where the build has it.
//
// Short runs (a header, a CRC's own bytes) stay on the tables: below
// kLibraryFrom bytes the library's call costs more than it saves.
#include "protocol/crc.h"

#include <array>

#if defined(VIZAVE_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

namespace vizave {
namespace {

// Eight tables each, so that eight bytes take one step ("slicing by 8"):
// table k gives the effect of a byte followed by k zero bytes.
using Crc16Tables = std::array<std::array<std::uint16_t, 256>, 8>;
using Crc32Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Crc16Tables MakeCrc16Tables() {
  Crc16Tables tables{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021
                                                      : crc << 1);
    }
    tables[0][i] = crc;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint16_t previous = tables[k - 1][i];
      tables[k][i] = static_cast<std::uint16_t>((previous << 8) ^
                                                tables[0][previous >> 8]);
    }
  }
  return tables;
}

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

constexpr Crc16Tables kCrc16Tables = MakeCrc16Tables();
constexpr Crc32Tables kCrc32Tables = MakeCrc32Tables();

#if defined(VIZAVE_HAVE_LIBDEFLATE)
constexpr std::size_t kLibraryFrom = 64;
#endif

}  // namespace

std::uint16_t Crc16Byte(std::uint16_t crc, std::uint8_t byte) {
  return static_cast<std::uint16_t>(
      (crc << 8) ^ kCrc16Tables[0][((crc >> 8) ^ byte) & 0xFF]);
}

std::uint16_t Crc16Reference(const std::uint8_t* data, std::size_t size,
                             std::uint16_t crc) {
  for (std::size_t i = 0; i < size; ++i) crc = Crc16Byte(crc, data[i]);
  return crc;
}

std::uint16_t Crc16(const std::uint8_t* data, std::size_t size,
                    std::uint16_t crc) {
  const Crc16Tables& t = kCrc16Tables;
  // The register's two bytes meet the step's first two data bytes.
  for (; size >= 8; data += 8, size -= 8) {
    crc = static_cast<std::uint16_t>(
        t[7][data[0] ^ (crc >> 8)] ^ t[6][data[1] ^ (crc & 0xFF)] ^
        t[5][data[2]] ^ t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^
        t[1][data[6]] ^ t[0][data[7]]);
  }
  return Crc16Reference(data, size, crc);
}

std::uint32_t Crc32Byte(std::uint32_t reg, std::uint8_t byte) {
  return kCrc32Tables[0][(reg ^ byte) & 0xFF] ^ (reg >> 8);
}

std::uint32_t Crc32UpdateReference(std::uint32_t reg, const std::uint8_t* data,
                                   std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) reg = Crc32Byte(reg, data[i]);
  return reg;
}

std::uint32_t Crc32UpdateTables(std::uint32_t reg, const std::uint8_t* data,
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
  return Crc32UpdateReference(reg, data, size);
}

std::uint32_t Crc32Update(std::uint32_t reg, const std::uint8_t* data,
                          std::size_t size) {
#if defined(VIZAVE_HAVE_LIBDEFLATE)
  // The library takes and gives the finished CRC: the register inverted.
  if (size >= kLibraryFrom) return ~libdeflate_crc32(~reg, data, size);
#endif
  return Crc32UpdateTables(reg, data, size);
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  return ~Crc32Update(kCrc32Start, data, size);
}

bool Crc32FromLibrary() {
#if defined(VIZAVE_HAVE_LIBDEFLATE)
  return true;
#else
  return false;
#endif
}

}  // namespace vizave
