// zmodem_reader.cc - the byte-at-a-time ZMODEM header and subpacket reader.
//
// One switch over the reader's mode. Escapes are undone as the protocol
// says: ZDLE then a frame end, ZRUB0 (0x7F), ZRUB1 (0xFF), or a byte whose
// bits 5-6 are 10 (xor 0x40); anything else after ZDLE is an error.
#include "protocol/zmodem_reader.h"

#include <algorithm>

#include "protocol/crc.h"

namespace vizave {
namespace {

int HexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The scratch room a run is unescaped into, a piece at a time.
constexpr std::size_t kScratchBytes = 16384;

bool IsFrameEnd(std::uint8_t c) { return c >= kZCrcE && c <= kZCrcW; }

// Undoes the escape after ZDLE: the byte, or -1 when it is no escape.
int Unescape(std::uint8_t c) {
  if (c == kZRub0) return 0x7F;
  if (c == kZRub1) return 0xFF;
  if ((c & 0x60) == 0x40) return c ^ 0x40;
  return -1;
}

ZRead Fail(ZmodemReader& reader, ZRead what) {
  ZSeekHeader(reader);
  return what;
}

ZRead HeaderDone(ZmodemReader& reader) {
  const std::uint8_t* b = reader.Bytes;
  bool good = false;
  if (reader.Header.Format == ZmodemFormat::Bin32) {
    good = Crc32Update(kCrc32Start, b, 9) == kCrc32Residue;
  } else {
    const std::uint16_t crc = Crc16(b, 5);
    good = b[5] == (crc >> 8) && b[6] == (crc & 0xFF);
  }
  if (!good) return Fail(reader, ZRead::BadHeader);
  reader.Header.Type = b[0];
  for (int i = 0; i < 4; ++i) reader.Header.P[i] = b[i + 1];
  reader.State = ZmodemReader::Mode::Seek;
  reader.HexTail = reader.Header.Format == ZmodemFormat::Hex;
  return ZRead::Header;
}

std::size_t HeaderLength(const ZmodemReader& reader) {
  return reader.Header.Format == ZmodemFormat::Bin32 ? 9 : 7;
}

// Runs the subpacket's own CRC (the one its header's format implies) over
// `size` more bytes.
void AddToCrc(ZmodemReader& reader, const std::uint8_t* data,
              std::size_t size) {
  if (reader.Crc32Data) {
    reader.Crc32 = Crc32Update(reader.Crc32, data, size);
  } else {
    reader.Crc16 = Crc16(data, size, reader.Crc16);
  }
}

ZRead SubpacketDone(ZmodemReader& reader) {
  bool good = false;
  if (reader.Crc32Data) {
    good = Crc32Update(reader.Crc32, reader.Bytes, 4) == kCrc32Residue;
  } else {
    good = Crc16(reader.Bytes, 2, reader.Crc16) == 0;
  }
  if (!good) return Fail(reader, ZRead::BadSubpacket);
  reader.ClearData = true;
  reader.State = reader.FrameEnd == kZCrcG || reader.FrameEnd == kZCrcQ
                     ? ZmodemReader::Mode::Data
                     : ZmodemReader::Mode::Seek;
  reader.Crc16 = 0;
  reader.Crc32 = kCrc32Start;
  reader.Count = 0;
  return ZRead::Subpacket;
}

ZRead DataByte(ZmodemReader& reader, std::uint8_t byte) {
  if (reader.ClearData) {
    reader.Data.clear();
    reader.ClearData = false;
  }
  if (reader.HexTail) {
    // A hex header's CR and LF (either may have bit 7) before its data.
    const auto low = static_cast<std::uint8_t>(byte & 0x7F);
    if (low == '\r') return ZRead::Nothing;
    reader.HexTail = false;
    if (low == '\n') return ZRead::Nothing;
  }
  if (!reader.Escaped && byte == kZDle) {
    reader.Escaped = true;
    return ZRead::Nothing;
  }
  int value = byte;
  if (reader.Escaped) {
    reader.Escaped = false;
    if (IsFrameEnd(byte) && reader.State == ZmodemReader::Mode::Data) {
      reader.FrameEnd = byte;
      AddToCrc(reader, &byte, 1);
      reader.State = ZmodemReader::Mode::DataCrc;
      reader.Count = 0;
      return ZRead::Nothing;
    }
    value = Unescape(byte);
    if (value < 0) return Fail(reader, ZRead::BadSubpacket);
  }
  const auto data = static_cast<std::uint8_t>(value);
  if (reader.State == ZmodemReader::Mode::DataCrc) {
    reader.Bytes[reader.Count++] = data;
    if (reader.Count == (reader.Crc32Data ? 4u : 2u)) {
      return SubpacketDone(reader);
    }
    return ZRead::Nothing;
  }
  if (reader.Data.size() >= reader.MaxData) {
    return Fail(reader, ZRead::BadSubpacket);
  }
  reader.Data.push_back(data);
  AddToCrc(reader, &data, 1);
  return ZRead::Nothing;
}

}  // namespace

void ZSeekHeader(ZmodemReader& reader) {
  reader.State = ZmodemReader::Mode::Seek;
  reader.HexTail = false;
  reader.Escaped = false;
  reader.Count = 0;
}

void ZExpectData(ZmodemReader& reader, std::size_t maxData) {
  reader.State = ZmodemReader::Mode::Data;
  reader.MaxData = maxData;
  reader.Crc32Data = reader.Header.Format == ZmodemFormat::Bin32;
  reader.Escaped = false;
  reader.Count = 0;
  reader.Crc16 = 0;
  reader.Crc32 = kCrc32Start;
  reader.Data.clear();
  reader.ClearData = false;
  if (reader.Data.capacity() > 2 * maxData + 64) {
    reader.Data.shrink_to_fit();
  }
}

std::size_t ZReadDataRun(ZmodemReader& reader, const std::uint8_t* data,
                         std::size_t size) {
  // A CAN counted so far would make a ZDLE here a step to the cancel.
  if (reader.State != ZmodemReader::Mode::Data || reader.Escaped ||
      reader.HexTail || reader.Cans != 0)
    return 0;
  if (reader.ClearData) {
    reader.Data.clear();
    reader.ClearData = false;
  }
  // The data is never longer than what it was read from. It is
  // unescaped into the scratch room first: made once, so that a run cut
  // short soon (by a frame end, say) costs no more than it read.
  std::size_t room =
      reader.MaxData - std::min(reader.MaxData, reader.Data.size());
  room = std::min(size, room);
  if (reader.Scratch.size() < kScratchBytes)
    reader.Scratch.resize(kScratchBytes);
  std::size_t taken = 0;
  while (room > 0) {
    const std::size_t piece = std::min(room, kScratchBytes);
    const ZCodecStep step = ZUnescape(reader.Scratch.data(), piece,
                                      data + taken, size - taken, reader.Path);
    reader.Data.insert(reader.Data.end(), reader.Scratch.data(),
                       reader.Scratch.data() + step.Written);
    AddToCrc(reader, reader.Scratch.data(), step.Written);
    taken += step.Taken;
    if (step.Written < piece) break;  // stopped, or the input ended
    room -= piece;
  }
  return taken;
}

ZRead ZReadByte(ZmodemReader& reader, std::uint8_t byte) {
  if (byte == 0x18) {
    if (++reader.Cans >= 5) {
      reader.Cans = 0;
      ZSeekHeader(reader);
      return ZRead::Cancelled;
    }
  } else {
    reader.Cans = 0;
  }
  const auto low = static_cast<std::uint8_t>(byte & 0x7F);
  if (low == kXon || low == kXoff) return ZRead::Nothing;

  using Mode = ZmodemReader::Mode;
  switch (reader.State) {
    case Mode::Seek:
      if (low == kZPad) reader.State = Mode::Pad;
      return ZRead::Nothing;
    case Mode::Pad:
      if (low == kZDle) {
        reader.State = Mode::Intro;
      } else if (low != kZPad) {
        reader.State = Mode::Seek;
      }
      return ZRead::Nothing;
    case Mode::Intro:
      reader.Count = 0;
      reader.Escaped = false;
      if (low == kZHex) {
        reader.Header.Format = ZmodemFormat::Hex;
        reader.State = Mode::Hex;
      } else if (low == kZBin || low == kZBin32) {
        reader.Header.Format =
            low == kZBin ? ZmodemFormat::Bin16 : ZmodemFormat::Bin32;
        reader.State = Mode::Binary;
      } else {
        reader.State = low == kZPad ? Mode::Pad : Mode::Seek;
      }
      return ZRead::Nothing;
    case Mode::Hex: {
      const int nibble = HexValue(low);
      if (nibble < 0) return Fail(reader, ZRead::BadHeader);
      std::uint8_t& b = reader.Bytes[reader.Count / 2];
      b = reader.Count % 2 == 0 ? std::uint8_t(nibble << 4)
                                : std::uint8_t(b | nibble);
      if (++reader.Count == 14) return HeaderDone(reader);
      return ZRead::Nothing;
    }
    case Mode::Binary: {
      if (!reader.Escaped && byte == kZDle) {
        reader.Escaped = true;
        return ZRead::Nothing;
      }
      int value = byte;
      if (reader.Escaped) {
        reader.Escaped = false;
        value = Unescape(byte);
        if (value < 0 || IsFrameEnd(byte)) {
          return Fail(reader, ZRead::BadHeader);
        }
      }
      reader.Bytes[reader.Count++] = static_cast<std::uint8_t>(value);
      if (reader.Count == HeaderLength(reader)) return HeaderDone(reader);
      return ZRead::Nothing;
    }
    case Mode::Data:
    case Mode::DataCrc:
      return DataByte(reader, byte);
  }
  return ZRead::Nothing;
}

}  // namespace vizave
