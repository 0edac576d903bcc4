// zmodem_reader.h - reading ZMODEM headers and data subpackets from the
// line, one byte at a time.
//
// The reader skips anything before a ZPAD, strips bit 7 from the header's
// introduction and from hex headers, and ignores XON and XOFF (with or
// without bit 7) wherever they come: a sender escapes them, so raw ones are
// flow control or noise. After a header that carries data the machine calls
// ZExpectData; the subpackets then come until one ends its frame (ZCRCE,
// ZCRCW) or fails, and the reader hunts for the next header again. Five CAN
// bytes in a row are the peer's cancel, whatever state the reader is in.
// Memory is bounded: a subpacket longer than its limit is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/zmodem_frame.h"

namespace vizave {

/// What one byte completed.
enum class ZRead : std::uint8_t {
  Nothing,       ///< nothing yet
  Header,        ///< a good header: see Header
  BadHeader,     ///< a header whose CRC or encoding was wrong
  Subpacket,     ///< a good subpacket: see Data and FrameEnd
  BadSubpacket,  ///< a subpacket with a bad CRC, escape or length
  Cancelled,     ///< five CAN in a row
};

/// The reader's state.
struct ZmodemReader {
  enum class Mode : std::uint8_t {
    Seek,     ///< looking for ZPAD
    Pad,      ///< after ZPAD: more ZPAD or ZDLE
    Intro,    ///< after ZPAD ZDLE: the format byte
    Hex,      ///< hex header digits
    Binary,   ///< binary header bytes
    Data,     ///< subpacket data
    DataCrc,  ///< subpacket CRC, after its frame end
  };
  Mode State = Mode::Seek;
  ZmodemHeader Header;             ///< the last good header
  std::vector<std::uint8_t> Data;  ///< the last subpacket's data
  std::uint8_t FrameEnd = 0;       ///< the last subpacket's frame end
  std::size_t MaxData = 0;         ///< the current subpacket's limit
  bool Crc32Data = false;          ///< subpackets use CRC-32
  bool Escaped = false;            ///< a ZDLE is pending
  bool ClearData = false;          ///< a subpacket was returned
  int Cans = 0;                    ///< CAN bytes in a row
  std::size_t Count = 0;           ///< bytes of the current part
  std::uint8_t Bytes[9] = {};      ///< header or CRC bytes so far
  std::uint16_t Crc16 = 0;         ///< running CRC-16 of the subpacket
  std::uint32_t Crc32 = 0;         ///< running CRC-32 register
};

/// Feeds one byte from the line.
ZRead ZReadByte(ZmodemReader& reader, std::uint8_t byte);

/// After a header: data subpackets follow, each at most `maxData` bytes,
/// with the CRC the header's format implies (Bin32: CRC-32).
void ZExpectData(ZmodemReader& reader, std::size_t maxData);

/// Drops whatever is half read and hunts for the next header.
void ZSeekHeader(ZmodemReader& reader);

}  // namespace vizave
