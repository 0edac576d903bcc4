// fuzz_zmodem_frame.cc - the ZMODEM header and subpacket reader on any
// bytes, and the writer and reader against each other.
//
// The first byte picks the subpacket limit; the second whether controls
// are escaped, the CRC of the last check, and which reads take each run
// of plain subpacket data in one step. Every good header read is written
// again in its own format and must read back the same; every good
// subpacket is within the limit and, written again, reads back the same
// data and frame end. The reader never holds more than the limit. Then
// the input itself is written as a subpacket and must read back exactly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "protocol/zmodem_frame.h"
#include "protocol/zmodem_reader.h"

namespace {

using vizave::ZmodemFormat;
using vizave::ZmodemHeader;
using vizave::ZmodemReader;
using vizave::ZRead;

// What a read of some bytes found: the headers and subpackets.
struct Seen {
  std::vector<ZmodemHeader> Headers;
  std::vector<std::vector<std::uint8_t>> Data;
  std::vector<std::uint8_t> Ends;
  std::vector<bool> Crc32;
};

// Reads `bytes` byte by byte or, with `runs`, taking each run of plain
// subpacket data in one step as the machines do (ZReadDataRun), which
// must read the same.
Seen ReadAll(const std::uint8_t* bytes, std::size_t size, std::size_t limit,
             bool runs = false) {
  ZmodemReader reader;
  Seen seen;
  for (std::size_t i = 0; i < size; ++i) {
    if (runs) {
      i += vizave::ZReadDataRun(reader, bytes + i, size - i);
      if (reader.Data.size() > limit) fuzz::Broken("a run past its limit");
      if (i == size) break;
    }
    const ZRead read = vizave::ZReadByte(reader, bytes[i]);
    if (reader.Data.size() > limit) fuzz::Broken("a subpacket past its limit");
    if (read == ZRead::Header) {
      seen.Headers.push_back(reader.Header);
      const std::uint8_t type = reader.Header.Type;
      if (type == vizave::kZData || type == vizave::kZFile) {
        vizave::ZExpectData(reader, limit);
      }
    } else if (read == ZRead::Subpacket) {
      seen.Data.push_back(reader.Data);
      seen.Ends.push_back(reader.FrameEnd);
      seen.Crc32.push_back(reader.Crc32Data);
    }
  }
  return seen;
}

bool SameHeader(const ZmodemHeader& a, const ZmodemHeader& b) {
  for (int i = 0; i < 4; ++i) {
    if (a.P[i] != b.P[i]) return false;
  }
  return a.Type == b.Type && a.Format == b.Format;
}

const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  const std::size_t limit = 1 + data[0] * 64;
  const bool controls = (data[1] & 1) != 0;
  const bool runsAgain = (data[1] & 4) != 0;
  const Seen seen = ReadAll(data + 2, size - 2, limit, (data[1] & 8) != 0);

  for (const ZmodemHeader& header : seen.Headers) {
    std::string again;
    vizave::ZmodemEncoder encoder;
    if (header.Format == ZmodemFormat::Hex) {
      vizave::AppendHexHeader(again, encoder, header);
    } else {
      vizave::AppendBinaryHeader(again, encoder, header,
                                 header.Format == ZmodemFormat::Bin32);
    }
    const Seen back = ReadAll(Bytes(again), again.size(), limit, runsAgain);
    if (back.Headers.size() != 1 || !SameHeader(back.Headers[0], header)) {
      fuzz::Broken("a header does not read back as written");
    }
  }
  for (std::size_t i = 0; i < seen.Data.size(); ++i) {
    ZmodemHeader header = vizave::ZHeaderAt(vizave::kZData, 0);
    std::string again;
    vizave::ZmodemEncoder encoder;
    encoder.EscapeControls = controls;
    vizave::AppendBinaryHeader(again, encoder, header, seen.Crc32[i]);
    vizave::AppendSubpacket(again, encoder, seen.Data[i].data(),
                            seen.Data[i].size(), seen.Ends[i], seen.Crc32[i]);
    const Seen back = ReadAll(Bytes(again), again.size(), limit, runsAgain);
    if (back.Data.size() != 1 || back.Data[0] != seen.Data[i] ||
        back.Ends[0] != seen.Ends[i]) {
      fuzz::Broken("a subpacket does not read back as written");
    }
  }

  // The input as data: whatever its bytes, it reads back exactly, under
  // the CRC the second byte picks.
  {
    const bool crc32 = (data[1] & 2) != 0;
    std::string bytes;
    vizave::ZmodemEncoder encoder;
    encoder.EscapeControls = controls;
    vizave::AppendBinaryHeader(bytes, encoder,
                               vizave::ZHeaderAt(vizave::kZData, 7), crc32);
    vizave::AppendSubpacket(bytes, encoder, data + 2, size - 2, vizave::kZCrcW,
                            crc32);
    const Seen back = ReadAll(Bytes(bytes), bytes.size(), size, runsAgain);
    if (back.Data.size() != 1 ||
        back.Data[0] != std::vector<std::uint8_t>(data + 2, data + size)) {
      fuzz::Broken("data written as a subpacket does not read back");
    }
  }
  return 0;
}
