// crc.h - the two checks ZMODEM and YMODEM put after their data.
//
// CRC-16 is the XMODEM/YMODEM one (polynomial 0x1021, start 0, sent high
// byte first); CRC-32 is the one of ZMODEM's 32-bit frames (polynomial
// 0xEDB88320 reflected, start and final inversion as in Ethernet, sent low
// byte first). Both are pure. CRC-16 is table-driven, eight bytes a step;
// CRC-32 goes through libdeflate where the build found it (it folds with
// the CPU's carry-less multiply) and through eight tables otherwise. The
// table forms stay as the reference the fast ones are tested against.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vizave {

/// CRC-16 of `size` bytes, continuing from `crc` (0 to start).
std::uint16_t Crc16(const std::uint8_t* data, std::size_t size,
                    std::uint16_t crc = 0);

/// One byte into a running CRC-16.
std::uint16_t Crc16Byte(std::uint16_t crc, std::uint8_t byte);

/// The running CRC-32 register, before the final inversion: start with
/// kCrc32Start, feed bytes, and send ~register.
constexpr std::uint32_t kCrc32Start = 0xFFFFFFFFu;

/// Feeds `size` bytes into a running CRC-32 register.
std::uint32_t Crc32Update(std::uint32_t reg, const std::uint8_t* data,
                          std::size_t size);

/// One byte into a running CRC-32 register.
std::uint32_t Crc32Byte(std::uint32_t reg, std::uint8_t byte);

/// The finished CRC-32 of `size` bytes (start, feed, invert).
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);

/// A receiver that runs the register over the data and the four CRC
/// bytes as sent (low byte first) ends with this value when they agree.
constexpr std::uint32_t kCrc32Residue = 0xDEBB20E3u;

/// The reference forms, a byte at a time through one table: what the
/// fast forms above must agree with.
std::uint16_t Crc16Reference(const std::uint8_t* data, std::size_t size,
                             std::uint16_t crc = 0);
std::uint32_t Crc32UpdateReference(std::uint32_t reg, const std::uint8_t* data,
                                   std::size_t size);

/// The table form of Crc32Update, eight bytes a step: what the build
/// uses without libdeflate.
std::uint32_t Crc32UpdateTables(std::uint32_t reg, const std::uint8_t* data,
                                std::size_t size);

/// True when Crc32Update goes through libdeflate.
bool Crc32FromLibrary();

}  // namespace vizave
