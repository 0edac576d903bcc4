// zmodem_reader.h - reading ZMODEM headers and data subpackets from the
// line, one byte at a time, and a subpacket's plain data a run at a time
// (zmodem_codec.h).
//
// The reader skips anything before a ZPAD, strips bit 7 from the header's
// introduction and from hex headers, and ignores XON and XOFF (with or
// without bit 7) wherever they come: a sender escapes them, so raw ones are
// flow control or noise. After a header that carries data the machine calls
// ZExpectData (after a hex header, its CR and LF are skipped first); the
// subpackets then come until one ends its frame (ZCRCE,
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
  Mode State = Mode::Seek;            ///< what the next byte is part of
  ZmodemHeader Header;                ///< the last good header
  std::vector<std::uint8_t> Data;     ///< the last subpacket's data
  std::uint8_t FrameEnd = 0;          ///< the last subpacket's frame end
  std::size_t MaxData = 0;            ///< the current subpacket's limit
  bool Crc32Data = false;             ///< subpackets use CRC-32
  bool Escaped = false;               ///< a ZDLE is pending
  bool ClearData = false;             ///< a subpacket was returned
  bool HexTail = false;               ///< a hex header's CR LF may follow
  int Cans = 0;                       ///< CAN bytes in a row
  std::size_t Count = 0;              ///< bytes of the current part
  std::uint8_t Bytes[9] = {};         ///< header or CRC bytes so far
  std::uint16_t Crc16 = 0;            ///< running CRC-16 of the subpacket
  std::uint32_t Crc32 = 0;            ///< running CRC-32 register
  ZCodecPath Path = ZFastestPath();   ///< how runs are read (same result)
  std::vector<std::uint8_t> Scratch;  ///< a run's data before it joins Data
};

/// Feeds one byte from the line.
ZRead ZReadByte(ZmodemReader& reader, std::uint8_t byte);

/// Inside a subpacket's data, takes the longest run from the front of
/// `data` of plain bytes, ZDLE escapes of data bytes and XON or XOFF
/// (dropped), up to the subpacket's limit, in one step: how many bytes it
/// took, 0 when the next byte must go through ZReadByte (a frame end, a
/// bad escape, a ZDLE at the end of `data`). The result is the same as
/// feeding them one by one.
std::size_t ZReadDataRun(ZmodemReader& reader, const std::uint8_t* data,
                         std::size_t size);

/// After a header: data subpackets follow, each at most `maxData` bytes,
/// with the CRC the header's format implies (Bin32: CRC-32).
void ZExpectData(ZmodemReader& reader, std::size_t maxData);

/// Drops whatever is half read and hunts for the next header.
void ZSeekHeader(ZmodemReader& reader);

}  // namespace vizave
