// file_source.h - the files of a send list, read for a sending machine.
//
// Each file is opened by the absolute path it was planned with when the
// machine starts it, and read with pread kReadAheadBytes at a time: the
// machine's smaller reads (a subpacket or a block) are served from that,
// and one that goes back to an offset (a reposition) reads afresh from
// there, with no seek.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/transfer_machine.h"

namespace vizave {

/// How much of a file one read from it takes.
constexpr std::size_t kReadAheadBytes = std::size_t{64} * 1024;

struct PathFileSource : FileSource {
  std::vector<std::string> Paths;  ///< one per file of the machine's list
  int Fd = -1;
  std::vector<std::uint8_t> Ahead;  ///< the last read's bytes
  std::uint64_t AheadAt = 0;        ///< the file offset of Ahead[0]
  std::size_t AheadLength = 0;      ///< how much of Ahead holds the file

  bool Open(std::size_t index) override;
  long Read(std::uint64_t offset, std::uint8_t* data,
            std::size_t size) override;
  void Close() override;
  ~PathFileSource() override;
};

}  // namespace vizave
