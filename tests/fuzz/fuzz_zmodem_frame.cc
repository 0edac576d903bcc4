// fuzz_zmodem_frame.cc - the ZMODEM header and subpacket reader on any
// bytes, and the writer and reader against each other.
//
// The first byte picks the subpacket limit. Every good header read is
// written again in its own format and must read back the same; every good
// subpacket is within the limit and, written again, reads back the same
// data and frame end. The reader never holds more than the limit. Then the
// input itself is written as a subpacket (escaping all controls or not, per
// the second byte) and must read back exactly. Every codec path this CPU
// has must agree with the portable one: the input read as a machine reads
// it (runs first, in pieces the third byte sizes) gives the same as read
// a byte at a time, and the input written as a subpacket the same bytes.
#include <algorithm>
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

// Reads `bytes`; the headers and subpackets it holds.
struct Seen {
  std::vector<ZRead> Events;
  std::vector<ZmodemHeader> Headers;
  std::vector<std::vector<std::uint8_t>> Data;
  std::vector<std::uint8_t> Ends;
  std::vector<bool> Crc32;
};

// Reads `bytes` a byte at a time or, with a path, as a machine does: in
// pieces of `piece` bytes, each through ZReadDataRun first.
Seen ReadAll(const std::uint8_t* bytes, std::size_t size, std::size_t limit,
             const vizave::ZCodecPath* path = nullptr, std::size_t piece = 0) {
  ZmodemReader reader;
  if (path != nullptr) reader.Path = *path;
  Seen seen;
  for (std::size_t i = 0; i < size; ++i) {
    if (path != nullptr) {
      const std::size_t end = (i / piece + 1) * piece;
      const std::size_t run =
          vizave::ZReadDataRun(reader, bytes + i, std::min(size, end) - i);
      if (reader.Data.size() > limit) fuzz::Broken("a run past its limit");
      if (run > 0) {
        i += run - 1;
        continue;
      }
    }
    const ZRead read = vizave::ZReadByte(reader, bytes[i]);
    if (read != ZRead::Nothing) seen.Events.push_back(read);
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
  const Seen seen = ReadAll(data + 2, size - 2, limit);

  for (const ZmodemHeader& header : seen.Headers) {
    std::string again;
    vizave::ZmodemEncoder encoder;
    if (header.Format == ZmodemFormat::Hex) {
      vizave::AppendHexHeader(again, encoder, header);
    } else {
      vizave::AppendBinaryHeader(again, encoder, header,
                                 header.Format == ZmodemFormat::Bin32);
    }
    const Seen back = ReadAll(Bytes(again), again.size(), limit);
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
    const Seen back = ReadAll(Bytes(again), again.size(), limit);
    if (back.Data.size() != 1 || back.Data[0] != seen.Data[i] ||
        back.Ends[0] != seen.Ends[i]) {
      fuzz::Broken("a subpacket does not read back as written");
    }
  }

  // The input as data: whatever its bytes, it reads back exactly.
  for (const bool crc32 : {false, true}) {
    std::string bytes;
    vizave::ZmodemEncoder encoder;
    encoder.EscapeControls = controls;
    vizave::AppendBinaryHeader(bytes, encoder,
                               vizave::ZHeaderAt(vizave::kZData, 7), crc32);
    vizave::AppendSubpacket(bytes, encoder, data + 2, size - 2, vizave::kZCrcW,
                            crc32);
    const Seen back = ReadAll(Bytes(bytes), bytes.size(), size);
    if (back.Data.size() != 1 ||
        back.Data[0] != std::vector<std::uint8_t>(data + 2, data + size)) {
      fuzz::Broken("data written as a subpacket does not read back");
    }
    for (const vizave::ZCodecPath path :
         {vizave::ZCodecPath::Sse2, vizave::ZCodecPath::Avx2}) {
      if (!vizave::ZPathAvailable(path)) continue;
      std::string again;
      vizave::ZmodemEncoder other;
      other.EscapeControls = controls;
      other.Path = path;
      vizave::AppendBinaryHeader(again, other,
                                 vizave::ZHeaderAt(vizave::kZData, 7), crc32);
      vizave::AppendSubpacket(again, other, data + 2, size - 2, vizave::kZCrcW,
                              crc32);
      if (again != bytes) fuzz::Broken("the codec's paths escape apart");
    }
  }

  // Every path reads the input as the byte-at-a-time reader does.
  const std::size_t piece = size > 2 ? 1 + data[2] % 64 * 64 : 1;
  for (const vizave::ZCodecPath path :
       {vizave::ZCodecPath::Portable, vizave::ZCodecPath::Sse2,
        vizave::ZCodecPath::Avx2}) {
    if (!vizave::ZPathAvailable(path)) continue;
    const Seen runs = ReadAll(data + 2, size - 2, limit, &path, piece);
    if (runs.Events != seen.Events || runs.Data != seen.Data ||
        runs.Ends != seen.Ends) {
      fuzz::Broken("the codec's paths read apart");
    }
  }
  return 0;
}
