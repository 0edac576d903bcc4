// ymodem_block_test.cc - the YMODEM frame codec and block 0 contents, byte
// for byte.
#include "protocol/ymodem_block.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/ymodem_header.h"
#include "ymodem_peers.h"

namespace vizave {
namespace {

using test::U8;

// A bit-at-a-time CRC-16 (polynomial 0x1021, start 0), independent of the
// table the code uses.
std::uint16_t SlowCrc(const std::string& data) {
  std::uint16_t crc = 0;
  for (const char c : data) {
    // The cast to an unsigned byte keeps a char of 0x80 or above from sign-extending into the
    // whole register. The byte enters at the top, so its high bit is divided first: a single 0x01
    // becomes 0x0100, reaches 0x8000 after seven shifts, and the eighth leaves 0x1021.
    crc ^= static_cast<std::uint16_t>(static_cast<std::uint8_t>(c) << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021
                                                      : crc << 1);
    }
  }
  return crc;
}

TEST(YmodemBlockTest, HeaderBlockBytes) {
  OutgoingFile file;
  file.Name = "foo.c";
  file.Bytes = 3232;
  file.ModifiedSeconds = 0x5F5E1000;  // 13727410000 in octal
  file.Mode = 0100644;
  std::string data;
  ASSERT_EQ(HeaderProblem::None, EncodeYmodemHeader(file, data));
  // The length is given because a plain C string would end at the first NUL: 5 + 1 + 4 + 1 + 11 +
  // 1 + 6 = 29. The literal is split after the NUL, since "\0" followed directly by "32" would be
  // read as the single octal escape \032.
  const std::string fields(
      "foo.c\0"
      "3232 13727410000 100644",
      29);
  ASSERT_EQ(128u, data.size());
  EXPECT_EQ(fields, data.substr(0, fields.size()));
  // The 99 bytes behind the fields must be NUL, which also ends the last field for the parser.
  EXPECT_EQ(std::string(128 - fields.size(), '\0'), data.substr(fields.size()));

  std::string frame;
  AppendYmodemBlock(frame, 0, U8(data), data.size(), 128, 0,
                    YmodemCheck::Crc16);
  // 3 bytes of frame head, 128 of data and 2 of CRC make 133, so the CRC sits at 131 and 132, high
  // byte first.
  ASSERT_EQ(133u, frame.size());
  EXPECT_EQ(std::string("\x01\x00\xFF", 3), frame.substr(0, 3));
  EXPECT_EQ(data, frame.substr(3, 128));
  const std::uint16_t crc = SlowCrc(data);
  EXPECT_EQ(static_cast<char>(crc >> 8), frame[131]);
  EXPECT_EQ(static_cast<char>(crc & 0xFF), frame[132]);
}

TEST(YmodemBlockTest, EmptyHeaderEndsTheBatch) {
  // All NUL: its CRC-16 is 0 as well.
  std::string frame;
  // No data at all is allowed: with size 0 the null pointer has nothing to give, and the whole
  // block is made of the pad byte.
  AppendYmodemBlock(frame, 0, nullptr, 0, 128, 0, YmodemCheck::Crc16);
  EXPECT_EQ(std::string("\x01\x00\xFF", 3) + std::string(130, '\0'), frame);
  EXPECT_TRUE(ParseYmodemHeader(U8(frame) + 3, 128).EndOfBatch);
}

// The limits come from the terminating NUL: 122 + 6 fills 128 bytes and leaves no room for it, so
// the block grows to 1024. There 1017 + 6 + 1 just fits, and 1018 is refused.
TEST(YmodemBlockTest, HeaderSizeAndProblems) {
  struct Case {
    std::string Name;
    HeaderProblem Problem;
    std::size_t Size;
  } cases[] = {
      {"a", HeaderProblem::None, 128},
      // "name NUL 0 0 0" is name + 6; 121 + 6 + a NUL is 128.
      {std::string(121, 'x'), HeaderProblem::None, 128},
      {std::string(122, 'x'), HeaderProblem::None, 1024},
      {std::string(1017, 'x'), HeaderProblem::None, 1024},
      {std::string(1018, 'x'), HeaderProblem::NameTooLong, 0},
      {"", HeaderProblem::EmptyName, 0},
      {std::string("a\0b", 3), HeaderProblem::NulInName, 0},
  };
  for (const Case& c : cases) {
    OutgoingFile file;
    file.Name = c.Name;
    // A fresh string for each row, so the expected size 0 shows that a refused header leaves no
    // bytes behind.
    std::string data;
    EXPECT_EQ(c.Problem, EncodeYmodemHeader(file, data)) << c.Name.size();
    EXPECT_EQ(c.Size, data.size()) << c.Name.size();
  }
}

// The size is read as decimal, the time and mode as octal: "17" gives 15 and "644" gives 420.
// Overflow is judged by each field's own width, so eleven octal sevens, 33 bits, are too many for
// the 32-bit mode. A 9 is no octal digit, so "5 9" keeps the size and leaves the time at 0.
TEST(YmodemBlockTest, ParseHeaderFields) {
  struct Case {
    std::string Name;
    std::string Fields;  // after the name's NUL
    std::uint64_t Bytes;
    std::int64_t Modified;
    std::uint32_t Mode;
  } cases[] = {
      {"foo", "", kUnknownSize, 0, 0},
      {"foo", "0", 0, 0, 0},
      {"foo", "3232", 3232, 0, 0},
      {"foo", "3232 17 644", 3232, 15, 420},
      // More fields (serial number and so on) are ignored.
      {"a b", "12 14 100644 0 3 4567", 12, 12, 0100644},
      // Overflow makes a field "not given", never a wrapped value.
      {"f", "99999999999999999999 7", kUnknownSize, 7, 0},
      {"f", "18446744073709551615", kUnknownSize, 0, 0},
      {"f", "1 1000000000000000000000 1", 1, 0, 1},
      {"f", "1 2 77777777777", 1, 2, 0},
      // Malformed: stops at the first byte that does not fit.
      {"f", "12x 5", 12, 0, 0},
      {"f", " 5", kUnknownSize, 5, 0},
      {"f", "5 9", 5, 0, 0},
  };
  for (const Case& c : cases) {
    std::string block = c.Name + std::string(1, '\0') + c.Fields;
    // Growing the string fills it with NUL, so the fields end as they would in a real block. The
    // row with no fields has nothing but NULs behind its name.
    block.resize(128, '\0');
    const ReceivedHeader header = ParseYmodemHeader(U8(block), block.size());
    EXPECT_FALSE(header.EndOfBatch);
    EXPECT_EQ(c.Name, header.File.Name);
    EXPECT_EQ(c.Bytes, header.File.Bytes) << c.Fields;
    EXPECT_EQ(c.Modified, header.File.ModifiedSeconds) << c.Fields;
    EXPECT_EQ(c.Mode, header.File.Mode) << c.Fields;
  }
}

TEST(YmodemBlockTest, ParseHeaderWithoutNulKeepsTheWholeBlock) {
  const std::string block(128, '\x7F');
  const ReceivedHeader header = ParseYmodemHeader(U8(block), block.size());
  EXPECT_EQ(block, header.File.Name);
  EXPECT_EQ(kUnknownSize, header.File.Bytes);
}

TEST(YmodemBlockTest, EncodedFieldsReadBack) {
  OutgoingFile file;
  file.Name = "big.bin";
  // 2^64 - 1 reads back as the unknown size in the field test above, so this value, one less, is
  // the largest size that survives the round trip.
  file.Bytes = 18446744073709551614u;
  file.ModifiedSeconds = 9223372036854775807;
  file.Mode = 0xFFFFFFFF;
  std::string data;
  ASSERT_EQ(HeaderProblem::None, EncodeYmodemHeader(file, data));
  const ReceivedHeader back = ParseYmodemHeader(U8(data), data.size());
  EXPECT_EQ(file.Name, back.File.Name);
  EXPECT_EQ(file.Bytes, back.File.Bytes);
  EXPECT_EQ(file.ModifiedSeconds, back.File.ModifiedSeconds);
  EXPECT_EQ(file.Mode, back.File.Mode);
  // A time before 1970 is sent as 0, "not known".
  file.ModifiedSeconds = -5;
  // The same string is used again, so the encoder has to replace its content. If it appended, the
  // parser would find the first header and its old time.
  ASSERT_EQ(HeaderProblem::None, EncodeYmodemHeader(file, data));
  EXPECT_EQ(0, ParseYmodemHeader(U8(data), data.size()).File.ModifiedSeconds);
}

TEST(YmodemBlockTest, DataBlocksPadAndCheck) {
  const std::string data = "hello";
  std::string crc;
  // The third byte is the complement of the number: 7 gives 0xF8, and 255 below gives 0x00.
  AppendYmodemBlock(crc, 7, U8(data), data.size(), 128, kCpmEof,
                    YmodemCheck::Crc16);
  const std::string payload = data + std::string(123, '\x1A');
  const std::uint16_t value = SlowCrc(payload);
  EXPECT_EQ(std::string("\x01\x07\xF8", 3) + payload +
                static_cast<char>(value >> 8) + static_cast<char>(value),
            crc);

  std::string sum;
  AppendYmodemBlock(sum, 255, U8(data), data.size(), 1024, kCpmEof,
                    YmodemCheck::Checksum);
  ASSERT_EQ(3u + 1024 + 1, sum.size());
  EXPECT_EQ(std::string("\x02\xFF\x00", 3), sum.substr(0, 3));
  unsigned total = 0;
  for (const char c : data) total += static_cast<std::uint8_t>(c);
  // The checksum covers the padding too: "hello" adds up to 532 and 1019 pad bytes to 26494,
  // together 27026 or 0x6992, of which the low byte 0x92 is sent.
  total += 1019 * 0x1A;
  EXPECT_EQ(static_cast<char>(total & 0xFF), sum.back());
}

TEST(YmodemBlockTest, Decode) {
  const std::string data(1024, 'z');
  const std::string shortCrc =
      ymodem_test::DataBlock(3, data.substr(0, 100), 128);
  const std::string longCrc = ymodem_test::DataBlock(4, data, 1024);
  const std::string shortSum =
      ymodem_test::DataBlock(5, "abc", 128, YmodemCheck::Checksum);
  // The frame is taken by value, so damaging a copy leaves the good frames intact for the other
  // rows.
  auto with = [](std::string frame, std::size_t at, char value) {
    frame[at] = value;
    return frame;
  };
  struct Case {
    const char* What;
    std::string Frame;
    YmodemCheck Check;
    BlockStatus Status;
    std::uint8_t Number;
    std::size_t Size;
  } cases[] = {
      {"128 CRC", shortCrc, YmodemCheck::Crc16, BlockStatus::Good, 3, 128},
      {"1024 CRC", longCrc, YmodemCheck::Crc16, BlockStatus::Good, 4, 1024},
      {"128 sum", shortSum, YmodemCheck::Checksum, BlockStatus::Good, 5, 128},
      {"bad complement", with(shortCrc, 2, '\x00'), YmodemCheck::Crc16,
       BlockStatus::BadComplement, 0, 0},
      // The check covers the data alone: a number changed together with
      // its complement passes, and only the sequence can catch it.
      {"number and complement both changed",
       with(with(shortCrc, 1, '\x04'), 2, '\xFB'), YmodemCheck::Crc16,
       BlockStatus::Good, 4, 128},
      {"data bit", with(longCrc, 500, 'y'), YmodemCheck::Crc16,
       BlockStatus::BadCheck, 0, 0},
      {"CRC byte", with(shortCrc, 132, '\x55'), YmodemCheck::Crc16,
       BlockStatus::BadCheck, 0, 0},
      {"sum byte", with(shortSum, 131, '\x00'), YmodemCheck::Checksum,
       BlockStatus::BadCheck, 0, 0},
      {"short", shortCrc.substr(0, 132), YmodemCheck::Crc16, BlockStatus::Short,
       0, 0},
      {"sum block read for CRC", shortSum, YmodemCheck::Crc16,
       BlockStatus::Short, 0, 0},
      {"empty", "", YmodemCheck::Crc16, BlockStatus::Short, 0, 0},
      {"not a block", with(shortCrc, 0, '\x04'), YmodemCheck::Crc16,
       BlockStatus::NotABlock, 0, 0},
  };
  for (const Case& c : cases) {
    YmodemBlock block;
    EXPECT_EQ(c.Status,
              DecodeYmodemBlock(U8(c.Frame), c.Frame.size(), c.Check, block))
        << c.What;
    // After a failed decode the block's fields are not looked at; the zeros in those rows are
    // fillers.
    if (c.Status != BlockStatus::Good) continue;
    EXPECT_EQ(c.Number, block.Number) << c.What;
    ASSERT_EQ(c.Size, block.Size) << c.What;
    // The decoded data still has its padding: the first row carries 100 real bytes, yet its size
    // is 128. Cutting it is left to whoever knows the file size.
    EXPECT_EQ(c.Frame.substr(3, c.Size),
              std::string(reinterpret_cast<const char*>(block.Data), c.Size))
        << c.What;
  }
}

TEST(YmodemBlockTest, CancelSequence) {
  std::string out = "x";
  AppendYmodemCancel(out);
  // The leading "x" shows that the sequence is appended and that output already waiting is kept.
  EXPECT_EQ("x" + std::string(8, '\x18') + std::string(8, '\x08'), out);
}

}  // namespace
}  // namespace vizave
