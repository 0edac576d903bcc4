// zmodem_frame.cc - writing ZMODEM headers and data subpackets.
//
// Pure appends to a string; the only state is the encoder's escaping mode
// and the last byte written, for the CR-after-@ rule.
#include "protocol/zmodem_frame.h"

#include "protocol/crc.h"

namespace vizave {
namespace {

// Builds ZMODEM output by appending to the caller's string. Framing bytes go out raw, while header
// bytes, data and CRCs pass through the escaper, except in hex headers, whose digits need no
// escaping. CRCs are computed over the plain bytes before escaping, so a reader must unescape
// first and check afterwards. One encoder should follow one output stream, because its last byte
// carries over from call to call and can decide whether the next byte is escaped.
constexpr char kHexDigits[] = "0123456789abcdef";

void Put(std::string& out, ZmodemEncoder& encoder, std::uint8_t byte) {
  out.push_back(static_cast<char>(byte));
  encoder.Last = byte;
}

// One byte, escaped when it must be (zmodem_codec.h keeps the rule).
void PutEscaped(std::string& out, ZmodemEncoder& encoder, std::uint8_t byte) {
  // Two bytes are enough: an escaped byte is ZDLE plus one more.
  std::uint8_t escaped[2];
  const ZCodecStep step =
      ZEscape(escaped, sizeof escaped, &byte, 1, encoder.EscapeControls,
              encoder.Last, ZCodecPath::Portable);
  out.append(reinterpret_cast<const char*>(escaped), step.Written);
}

// Data bytes, escaped straight into the string's room: first room for a
// few escapes, then, for data dense with them, the worst case.
void PutEscapedRun(std::string& out, ZmodemEncoder& encoder,
                   const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  // For 1024 bytes this gives 1152, so 128 escapes fit before a second pass is needed.
  std::size_t room = size + size / 16 + 64;
  while (done < size) {
    const std::size_t at = out.size();
    out.resize(at + room);
    // The write pointer is taken after the resize, which may have moved the string's buffer.
    const ZCodecStep step = ZEscape(
        reinterpret_cast<std::uint8_t*>(out.data()) + at, room, data + done,
        size - done, encoder.EscapeControls, encoder.Last, encoder.Path);
    out.resize(at + step.Written);
    done += step.Taken;
    // Each remaining byte can double at worst, so this room holds whatever is left.
    room = 2 * (size - done) + 64;
  }
}

void PutHex(std::string& out, std::uint8_t byte) {
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0x0F]);
}

void PutCrc(std::string& out, ZmodemEncoder& encoder, const std::uint8_t* bytes,
            std::size_t size, bool crc32) {
  // The byte order differs by CRC: 0x12345678 goes out as 78 56 34 12, but a 16-bit 0x1234 as 12
  // 34.
  if (crc32) {
    std::uint32_t crc = Crc32(bytes, size);
    for (int i = 0; i < 4; ++i) {
      PutEscaped(out, encoder, static_cast<std::uint8_t>(crc));
      crc >>= 8;
    }
  } else {
    const std::uint16_t crc = Crc16(bytes, size);
    PutEscaped(out, encoder, static_cast<std::uint8_t>(crc >> 8));
    PutEscaped(out, encoder, static_cast<std::uint8_t>(crc));
  }
}

}  // namespace

ZmodemHeader ZHeaderAt(std::uint8_t type, std::uint32_t position) {
  ZmodemHeader header;
  header.Type = type;
  for (std::uint8_t& p : header.P) {
    // Lowest byte first: position 0x00012345 fills P with 45 23 01 00.
    p = static_cast<std::uint8_t>(position);
    position >>= 8;
  }
  return header;
}

ZmodemHeader ZHeaderFlags(std::uint8_t type, std::uint8_t zf0, std::uint8_t zf1,
                          std::uint8_t zf2, std::uint8_t zf3) {
  ZmodemHeader header;
  header.Type = type;
  // Flags run opposite to positions, so ZF0 lands in the last byte sent.
  header.P[0] = zf3;
  header.P[1] = zf2;
  header.P[2] = zf1;
  header.P[3] = zf0;
  return header;
}

std::uint32_t ZPosition(const ZmodemHeader& header) {
  // Widening before the shift keeps a P[3] of 0x80 or more out of the sign bit of an int.
  return std::uint32_t(header.P[0]) | std::uint32_t(header.P[1]) << 8 |
         std::uint32_t(header.P[2]) << 16 | std::uint32_t(header.P[3]) << 24;
}

void AppendHexHeader(std::string& out, ZmodemEncoder& encoder,
                     const ZmodemHeader& header) {
  const std::uint8_t body[5] = {header.Type, header.P[0], header.P[1],
                                header.P[2], header.P[3]};
  // Taken over the five binary bytes, not their hex digits.
  const std::uint16_t crc = Crc16(body, sizeof body);
  out.push_back(static_cast<char>(kZPad));
  out.push_back(static_cast<char>(kZPad));
  out.push_back(static_cast<char>(kZDle));
  out.push_back(static_cast<char>(kZHex));
  for (const std::uint8_t byte : body) PutHex(out, byte);
  PutHex(out, static_cast<std::uint8_t>(crc >> 8));
  PutHex(out, static_cast<std::uint8_t>(crc));
  out.push_back('\r');
  out.push_back('\n');
  // These pushes bypass Put, so Last is set by hand for the next escaped byte.
  encoder.Last = '\n';
  if (header.Type != kZAck && header.Type != kZFin) {
    out.push_back(static_cast<char>(kXon));
    encoder.Last = kXon;
  }
}

void AppendBinaryHeader(std::string& out, ZmodemEncoder& encoder,
                        const ZmodemHeader& header, bool crc32) {
  const std::uint8_t body[5] = {header.Type, header.P[0], header.P[1],
                                header.P[2], header.P[3]};
  // The introduction must stay raw, since an escaped ZDLE would no longer open a header.
  Put(out, encoder, kZPad);
  Put(out, encoder, kZDle);
  Put(out, encoder, crc32 ? kZBin32 : kZBin);
  for (const std::uint8_t byte : body) PutEscaped(out, encoder, byte);
  PutCrc(out, encoder, body, sizeof body, crc32);
}

void AppendSubpacket(std::string& out, ZmodemEncoder& encoder,
                     const std::uint8_t* data, std::size_t size,
                     std::uint8_t frameEnd, bool crc32) {
  PutEscapedRun(out, encoder, data, size);
  Put(out, encoder, kZDle);
  Put(out, encoder, frameEnd);
  if (crc32) {
    std::uint32_t reg = Crc32Update(kCrc32Start, data, size);
    // The frame end joins the CRC before the final inversion; inverting earlier would give a
    // different value.
    reg = ~Crc32Byte(reg, frameEnd);
    for (int i = 0; i < 4; ++i) {
      PutEscaped(out, encoder, static_cast<std::uint8_t>(reg));
      reg >>= 8;
    }
  } else {
    const std::uint16_t crc = Crc16Byte(Crc16(data, size), frameEnd);
    PutEscaped(out, encoder, static_cast<std::uint8_t>(crc >> 8));
    PutEscaped(out, encoder, static_cast<std::uint8_t>(crc));
  }
}

void AppendCancel(std::string& out) {
  // Eight leaves a margin, as the reader here cancels after five in a row.
  out.append(8, static_cast<char>(0x18));
  out.append(8, '\b');
}

}  // namespace vizave
