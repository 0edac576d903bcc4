// zmodem_frame.h - ZMODEM's bytes on the line: frame types, flag bits,
// headers and data subpackets, and how they are written.
//
// A header is a frame type and four bytes P[0..3]: a file position (P[0]
// lowest) or flags (ZF0 = P[3], ZF1 = P[2], ZF2 = P[1], ZF3 = P[0]). It goes
// out as hex (two lowercase digits a byte, CRC-16) or binary (ZDLE-escaped,
// CRC-16 or CRC-32). A data subpacket is escaped data, ZDLE and a frame end,
// then the CRC over the data and the frame end. The escaping always covers
// ZDLE, DLE, XON, XOFF and their bit-7 forms, and CR after '@'; with
// EscapeControls every control character. Reading is in zmodem_reader.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/zmodem_codec.h"

namespace vizave {

/// Framing bytes.
constexpr std::uint8_t kZPad = '*';    ///< pads a header
constexpr std::uint8_t kZDle = 0x18;   ///< also CAN
constexpr std::uint8_t kZBin = 'A';    ///< binary header, CRC-16
constexpr std::uint8_t kZHex = 'B';    ///< hex header
constexpr std::uint8_t kZBin32 = 'C';  ///< binary header, CRC-32
constexpr std::uint8_t kXon = 0x11;    ///< flow control: go on
constexpr std::uint8_t kXoff = 0x13;   ///< flow control: stop

/// Frame types.
constexpr std::uint8_t kZRqInit = 0;  ///< sender: please send ZRINIT
constexpr std::uint8_t kZRInit = 1;   ///< receiver: ready, with its abilities
constexpr std::uint8_t kZSInit = 2;   ///< sender: its flags and Attn string
constexpr std::uint8_t kZAck = 3;     ///< acknowledges a position or answer
constexpr std::uint8_t kZFile = 4;  ///< sender: a file, its information follows
constexpr std::uint8_t kZSkip = 5;  ///< receiver: skip this file
constexpr std::uint8_t kZNak = 6;   ///< the last header was garbled
constexpr std::uint8_t kZAbort = 7;  ///< receiver: abort the batch
constexpr std::uint8_t kZFin = 8;    ///< end of the session
constexpr std::uint8_t kZRPos = 9;   ///< receiver: send from this position
constexpr std::uint8_t kZData =
    10;  ///< data subpackets follow, from this position
constexpr std::uint8_t kZEof = 11;   ///< end of the file, at this length
constexpr std::uint8_t kZFErr = 12;  ///< a file could not be read or written
constexpr std::uint8_t kZCrc =
    13;  ///< a file CRC: asked (receiver), given (sender)
constexpr std::uint8_t kZChallenge = 14;  ///< receiver: echo this number
constexpr std::uint8_t kZCompl =
    15;                             ///< a request is complete, with its status
constexpr std::uint8_t kZCan = 16;  ///< the other end cancelled
constexpr std::uint8_t kZFreeCnt = 17;  ///< sender: how much room is there
constexpr std::uint8_t kZCommand = 18;  ///< sender: run this command
constexpr std::uint8_t kZStdErr = 19;   ///< sender: text for standard error

/// Subpacket frame ends (the byte after ZDLE).
constexpr std::uint8_t kZCrcE = 'h';  ///< end of frame, no answer wanted
constexpr std::uint8_t kZCrcG = 'i';  ///< more follows, no answer wanted
constexpr std::uint8_t kZCrcQ = 'j';  ///< more follows, ZACK wanted
constexpr std::uint8_t kZCrcW = 'k';  ///< end of frame, ZACK wanted
constexpr std::uint8_t kZRub0 = 'l';  ///< escaped 0x7F
constexpr std::uint8_t kZRub1 = 'm';  ///< escaped 0xFF

/// ZRINIT ZF0 bits.
constexpr std::uint8_t kCanFdx = 0x01;   ///< full duplex
constexpr std::uint8_t kCanOvio = 0x02;  ///< receives while writing
constexpr std::uint8_t kCanFc32 = 0x20;  ///< takes CRC-32 frames
constexpr std::uint8_t kEscCtl = 0x40;   ///< wants every control escaped

/// ZSINIT ZF0 bit: the sender wants every control escaped.
constexpr std::uint8_t kTEscCtl = 0x40;

/// ZFILE ZF0 conversion: binary.
constexpr std::uint8_t kZCBin = 1;

/// The Attn string a ZSINIT carries is at most this long.
constexpr std::size_t kZAttnMax = 32;

/// How a header was (or is to be) written.
enum class ZmodemFormat : std::uint8_t { Hex, Bin16, Bin32 };

/// A frame header.
struct ZmodemHeader {
  std::uint8_t Type = 0;                    ///< the frame type
  std::uint8_t P[4] = {0, 0, 0, 0};         ///< ZP0..ZP3 (ZF3..ZF0)
  ZmodemFormat Format = ZmodemFormat::Hex;  ///< as read
};

/// A header carrying a position (or a number) in P.
ZmodemHeader ZHeaderAt(std::uint8_t type, std::uint32_t position);

/// A header carrying flags ZF0..ZF3.
ZmodemHeader ZHeaderFlags(std::uint8_t type, std::uint8_t zf0,
                          std::uint8_t zf1 = 0, std::uint8_t zf2 = 0,
                          std::uint8_t zf3 = 0);

/// The position (or number) a header carries.
std::uint32_t ZPosition(const ZmodemHeader& header);

/// ZF0 of a header.
inline std::uint8_t ZF0(const ZmodemHeader& header) { return header.P[3]; }

/// The escaping state of one direction of the line.
struct ZmodemEncoder {
  // Two bytes: the machines holding one are laid out for that.
  bool EscapeControls : 1 = false;       ///< escape every control character
  ZCodecPath Path : 2 = ZFastestPath();  ///< how data is escaped (same bytes)
  std::uint8_t Last = 0;  ///< the last byte written (for CR after @)
};

/// Appends a hex header: ZPAD ZPAD ZDLE 'B', type, P, CRC-16 as hex, CR LF,
/// and XON except after ZACK and ZFIN.
void AppendHexHeader(std::string& out, ZmodemEncoder& encoder,
                     const ZmodemHeader& header);

/// Appends a binary header (ZPAD ZDLE 'A' or 'C'), escaped.
void AppendBinaryHeader(std::string& out, ZmodemEncoder& encoder,
                        const ZmodemHeader& header, bool crc32);

/// Appends one data subpacket ending in `frameEnd` (kZCrcE..kZCrcW).
void AppendSubpacket(std::string& out, ZmodemEncoder& encoder,
                     const std::uint8_t* data, std::size_t size,
                     std::uint8_t frameEnd, bool crc32);

/// Appends the cancel sequence: eight CAN, then eight backspaces.
void AppendCancel(std::string& out);

}  // namespace vizave
