// file_source.h - a file being sent, read for a sending machine.
//
// The file is the one the send list's cursor opened when the machine took
// it (so what is read is what was announced at its open), and is read
// with pread kReadAheadBytes at a time: the machine's smaller reads (a
// subpacket or a block) are served from that, and one that goes back to an
// offset (a reposition) reads afresh from there, with no seek.
#pragma once

#include <cstdint>
#include <vector>

namespace vizave {

/// How much of a file one read from it takes.
constexpr std::size_t kReadAheadBytes = std::size_t{64} * 1024;

/// Reads one open file; not a FileSource of its own: the send list's
/// cursor holds one and gives it each file it opens.
struct PathFileSource {
  int Fd = -1;
  std::vector<std::uint8_t> Ahead;  ///< the last read's bytes
  std::uint64_t AheadAt = 0;        ///< the file offset of Ahead[0]
  std::size_t AheadLength = 0;      ///< how much of Ahead holds the file

  PathFileSource() = default;
  PathFileSource(const PathFileSource&) = delete;
  PathFileSource& operator=(const PathFileSource&) = delete;
  /// Reads `fd` (a regular file open for reading) from now on, and closes
  /// it at Close.
  void Adopt(int fd);
  long Read(std::uint64_t offset, std::uint8_t* data, std::size_t size);
  void Close();
  ~PathFileSource();
};

}  // namespace vizave
