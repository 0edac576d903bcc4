// crc_test.cc - the two checks against their published check values.
#include "protocol/crc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vizave {
namespace {

const std::uint8_t* Bytes(const char* text) {
  return reinterpret_cast<const std::uint8_t*>(text);
}

TEST(CrcTest, CheckValues) {
  // The catalogue's check input for both: "123456789".
  EXPECT_EQ(0x31C3, Crc16(Bytes("123456789"), 9));
  EXPECT_EQ(0xCBF43926u, Crc32(Bytes("123456789"), 9));
  EXPECT_EQ(0, Crc16(nullptr, 0));
  EXPECT_EQ(0u, Crc32(nullptr, 0));
}

TEST(CrcTest, RunningFormsAgreeWithWholeOnes) {
  const char* text = "The quick brown fox";
  const std::size_t size = std::strlen(text);
  std::uint16_t crc16 = Crc16(Bytes(text), 5);
  crc16 = Crc16(Bytes(text) + 5, size - 5, crc16);
  EXPECT_EQ(Crc16(Bytes(text), size), crc16);
  std::uint32_t reg = Crc32Update(kCrc32Start, Bytes(text), 7);
  for (std::size_t i = 7; i < size; ++i) reg = Crc32Byte(reg, Bytes(text)[i]);
  EXPECT_EQ(Crc32(Bytes(text), size), ~reg);
}

TEST(CrcTest, ReceiverChecksTheCrcWithTheData) {
  // CRC-16 sent high byte first leaves 0; CRC-32 sent low byte first
  // leaves the residue.
  std::uint8_t frame[13] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  const std::uint16_t crc16 = Crc16(frame, 9);
  frame[9] = static_cast<std::uint8_t>(crc16 >> 8);
  frame[10] = static_cast<std::uint8_t>(crc16);
  EXPECT_EQ(0, Crc16(frame, 11));
  const std::uint32_t crc32 = Crc32(frame, 9);
  for (int i = 0; i < 4; ++i)
    frame[9 + i] = static_cast<std::uint8_t>(crc32 >> (8 * i));
  EXPECT_EQ(kCrc32Residue, Crc32Update(kCrc32Start, frame, 13));
}

}  // namespace
}  // namespace vizave
