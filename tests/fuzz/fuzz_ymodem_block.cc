// fuzz_ymodem_block.cc - the YMODEM frame decoder and block 0 reader on
// any bytes.
//
// A frame the decoder calls Good encodes back to exactly its bytes; block
// 0 is read within its size, its name holds no NUL, and a header written
// from what was read reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "protocol/ymodem_block.h"
#include "protocol/ymodem_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // Both checks are tried on the same bytes, and a frame that fails to decode only skips to the
  // next check, so the block 0 part below runs on every input.
  for (const vizave::YmodemCheck check :
       {vizave::YmodemCheck::Crc16, vizave::YmodemCheck::Checksum}) {
    vizave::YmodemBlock block;
    if (vizave::DecodeYmodemBlock(data, size, check, block) !=
        vizave::BlockStatus::Good) {
      continue;
    }
    // The block's data must point into the input itself, after three leading bytes. The comparison
    // adds as 0 or 1: 128 data bytes make a frame of 133 with CRC-16, 132 with the checksum.
    if (block.Data != data + 3 ||
        vizave::YmodemFrameSize(data[0], check) !=
            3 + block.Size + 1 + (check == vizave::YmodemCheck::Crc16)) {
      fuzz::Broken("a decoded block outside its frame");
    }
    std::string again;
    vizave::AppendYmodemBlock(again, block.Number, block.Data, block.Size,
                              block.Size, 0, check);
    // Only as many bytes as were encoded are compared, since the input may run on past the frame.
    if (again.compare(0, again.size(), reinterpret_cast<const char*>(data),
                      again.size()) != 0) {
      fuzz::Broken("a good block that does not encode back to its bytes");
    }
  }

  const std::size_t blockSize = size < 1024 ? size : 1024;
  const vizave::ReceivedHeader header =
      vizave::ParseYmodemHeader(data, blockSize);
  // The size test comes first so that data[0] is not read from an empty input.
  if (header.EndOfBatch != (blockSize == 0 || data[0] == 0)) {
    fuzz::Broken("end of batch read wrongly");
  }
  if (header.File.Name.size() > blockSize ||
      header.File.Name.find('\0') != std::string::npos) {
    fuzz::Broken("a name longer than its block or holding a NUL");
  }
  if (header.EndOfBatch) return 0;
  vizave::OutgoingFile file;
  file.Name = header.File.Name;
  // An unknown size goes out as 0, so the last comparison is with `file`, not with the header
  // first read.
  file.Bytes =
      header.File.Bytes == vizave::kUnknownSize ? 0 : header.File.Bytes;
  file.ModifiedSeconds = header.File.ModifiedSeconds;
  file.Mode = header.File.Mode;
  std::string written;
  if (vizave::EncodeYmodemHeader(file, written) !=
      vizave::HeaderProblem::None) {
    // Refusal is accepted only for long names: with 1024-byte blocks, 959 characters must still be
    // written, while 960 may fail.
    if (file.Name.size() + 64 < vizave::kLongBlock) {
      fuzz::Broken("a header that fits was not written");
    }
    return 0;
  }
  const vizave::ReceivedHeader back = vizave::ParseYmodemHeader(
      reinterpret_cast<const std::uint8_t*>(written.data()), written.size());
  if (back.File.Name != file.Name || back.File.Bytes != file.Bytes ||
      back.File.ModifiedSeconds != file.ModifiedSeconds ||
      back.File.Mode != file.Mode) {
    fuzz::Broken("a written header that reads back differently");
  }
  return 0;
}
