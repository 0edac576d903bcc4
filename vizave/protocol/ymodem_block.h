// ymodem_block.h - the framing of XMODEM/YMODEM blocks and the control
// bytes around them.
//
// A block is a start byte (SOH for 128 data bytes, STX for 1024), the block
// number, its complement, the data and the check: CRC-16 sent high byte
// first, or the 8-bit sum of the data when the receiver asked for the
// checksum form (it started with NAK instead of 'C'). Encoding and decoding
// are pure; the decoder looks at one whole frame and says what is wrong
// with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vizave {

/// Start of a 128-byte block.
constexpr std::uint8_t kSoh = 0x01;
/// Start of a 1024-byte block.
constexpr std::uint8_t kStx = 0x02;
/// End of a file's data.
constexpr std::uint8_t kEot = 0x04;
/// Positive answer.
constexpr std::uint8_t kAck = 0x06;
/// Negative answer; as the first request, "send with checksums".
constexpr std::uint8_t kNak = 0x15;
/// Cancel: two in a row end the session.
constexpr std::uint8_t kCan = 0x18;
/// Backspace, sent after our cancel to wipe it from a peer's command line.
constexpr std::uint8_t kBackspace = 0x08;
/// The padding of a file's last block (CP/M end of file).
constexpr std::uint8_t kCpmEof = 0x1A;
/// The receiver's request for CRC-16 blocks.
constexpr std::uint8_t kRequestCrc = 'C';
/// The receiver's request for streamed CRC-16 blocks (YMODEM-G).
constexpr std::uint8_t kRequestStream = 'G';

/// Data bytes of an SOH block.
constexpr std::size_t kShortBlock = 128;
/// Data bytes of an STX block.
constexpr std::size_t kLongBlock = 1024;
/// The longest frame: start, number, complement, 1024 data, two CRC bytes.
constexpr std::size_t kMaxFrame = 3 + kLongBlock + 2;
/// CAN bytes in our cancel sequence (then as many backspaces).
constexpr std::size_t kCancelBytes = 8;

/// The check after a block's data.
enum class YmodemCheck {
  Crc16,     ///< two bytes, high first
  Checksum,  ///< one byte: the sum of the data bytes
};

/// What the decoder found in a frame.
enum class BlockStatus {
  Good,           ///< a whole block with a matching check
  NotABlock,      ///< the first byte is neither SOH nor STX
  Short,          ///< fewer bytes than the start byte promises
  BadComplement,  ///< number and complement disagree
  BadCheck,       ///< the CRC or checksum does not match the data
};

/// A decoded block; Data points into the decoded frame.
struct YmodemBlock {
  std::uint8_t Number = 0;             ///< as sent (wraps at 256)
  const std::uint8_t* Data = nullptr;  ///< Size bytes
  std::size_t Size = 0;                ///< 128 or 1024
};

/// The bytes of a whole frame that starts with `start` (SOH or STX), or 0
/// when `start` begins no block.
std::size_t YmodemFrameSize(std::uint8_t start, YmodemCheck check);

/// Appends one block to `out`: `size` data bytes (at most `blockSize`),
/// then `pad` up to `blockSize` (128 or 1024), framed and checked.
void AppendYmodemBlock(std::string& out, std::uint8_t number,
                       const std::uint8_t* data, std::size_t size,
                       std::size_t blockSize, std::uint8_t pad,
                       YmodemCheck check);

/// Decodes the frame of `size` bytes at `frame`; `block` is filled only
/// when the answer is Good. Bytes past the frame's own length are ignored.
BlockStatus DecodeYmodemBlock(const std::uint8_t* frame, std::size_t size,
                              YmodemCheck check, YmodemBlock& block);

/// Appends our cancel: kCancelBytes CAN, then as many backspaces.
void AppendYmodemCancel(std::string& out);

}  // namespace vizave
