// ymodem_block.cc - encoding and checking XMODEM/YMODEM block frames.
//
// Frames are built and checked whole; nothing here keeps state between
// calls. The 8-bit checksum is the sum of the data bytes modulo 256; the
// CRC-16 is the one of crc.h over the data alone.
#include "protocol/ymodem_block.h"

#include <cstring>

#include "protocol/crc.h"

namespace vizave {
namespace {

std::uint8_t Checksum(const std::uint8_t* data, std::size_t size) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum += data[i];
  return static_cast<std::uint8_t>(sum);
}

std::size_t CheckBytes(YmodemCheck check) {
  return check == YmodemCheck::Crc16 ? 2 : 1;
}

}  // namespace

std::size_t YmodemFrameSize(std::uint8_t start, YmodemCheck check) {
  if (start == kSoh) return 3 + kShortBlock + CheckBytes(check);
  if (start == kStx) return 3 + kLongBlock + CheckBytes(check);
  return 0;
}

void AppendYmodemBlock(std::string& out, std::uint8_t number,
                       const std::uint8_t* data, std::size_t size,
                       std::size_t blockSize, std::uint8_t pad,
                       YmodemCheck check) {
  if (blockSize != kShortBlock) blockSize = kLongBlock;
  if (size > blockSize) size = blockSize;
  std::uint8_t payload[kLongBlock];
  if (size > 0) std::memcpy(payload, data, size);
  std::memset(payload + size, pad, blockSize - size);

  out.push_back(static_cast<char>(blockSize == kShortBlock ? kSoh : kStx));
  out.push_back(static_cast<char>(number));
  out.push_back(static_cast<char>(0xFF - number));
  out.append(reinterpret_cast<const char*>(payload), blockSize);
  if (check == YmodemCheck::Crc16) {
    const std::uint16_t crc = Crc16(payload, blockSize);
    out.push_back(static_cast<char>(crc >> 8));
    out.push_back(static_cast<char>(crc & 0xFF));
  } else {
    out.push_back(static_cast<char>(Checksum(payload, blockSize)));
  }
}

BlockStatus DecodeYmodemBlock(const std::uint8_t* frame, std::size_t size,
                              YmodemCheck check, YmodemBlock& block) {
  if (size == 0) return BlockStatus::Short;
  const std::size_t frameSize = YmodemFrameSize(frame[0], check);
  if (frameSize == 0) return BlockStatus::NotABlock;
  if (size < frameSize) return BlockStatus::Short;
  if (static_cast<std::uint8_t>(frame[1] ^ frame[2]) != 0xFF) {
    return BlockStatus::BadComplement;
  }
  const std::size_t dataSize = frame[0] == kSoh ? kShortBlock : kLongBlock;
  const std::uint8_t* data = frame + 3;
  if (check == YmodemCheck::Crc16) {
    // The CRC run over the data and its two bytes as sent leaves 0.
    if (Crc16(data, dataSize + 2) != 0) return BlockStatus::BadCheck;
  } else if (Checksum(data, dataSize) != data[dataSize]) {
    return BlockStatus::BadCheck;
  }
  block.Number = frame[1];
  block.Data = data;
  block.Size = dataSize;
  return BlockStatus::Good;
}

void AppendYmodemCancel(std::string& out) {
  out.append(kCancelBytes, static_cast<char>(kCan));
  out.append(kCancelBytes, static_cast<char>(kBackspace));
}

}  // namespace vizave
