// file_source.cc - opens and reads the files being sent.
#include "store/file_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "system.h"

namespace vizave {

// Reads a file at given offsets through a read-ahead buffer. Adopt takes over a descriptor after
// closing the previous one, and Close also marks the buffer empty, so one file's bytes are not
// served for the next.
void PathFileSource::Adopt(int fd) {
  Close();
  Fd = fd;
}

namespace {

long ReadAt(int fd, std::uint8_t* data, std::size_t size,
            std::uint64_t offset) {
  for (;;) {
    const ssize_t n =
        SystemCalls.ReadAt(fd, data, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

}  // namespace

long PathFileSource::Read(std::uint64_t offset, std::uint8_t* data,
                          std::size_t size) {
  if (Fd < 0) return -1;
  if (size >= kReadAheadBytes) return ReadAt(Fd, data, size, offset);
  // The whole range must be buffered: with bytes 0 to 65535 held, 1024 bytes at 65000 cause a
  // fresh read from 65000.
  if (offset < AheadAt || offset + size > AheadAt + AheadLength) {
    Ahead.resize(kReadAheadBytes);
    AheadLength = 0;
    const long n = ReadAt(Fd, Ahead.data(), kReadAheadBytes, offset);
    if (n < 0) return -1;
    AheadAt = offset;
    AheadLength = static_cast<std::size_t>(n);
  }
  // Short only where the file ends.
  const std::size_t at = static_cast<std::size_t>(offset - AheadAt);
  // With 300 bytes left in the file, a request for 1024 returns 300, and one at the end returns 0.
  const std::size_t taken =
      std::min(size, AheadLength - std::min(at, AheadLength));
  if (taken > 0) std::memcpy(data, Ahead.data() + at, taken);
  return static_cast<long>(taken);
}

void PathFileSource::Close() {
  if (Fd >= 0) SystemCalls.Close(Fd);
  Fd = -1;
  AheadLength = 0;
}

PathFileSource::~PathFileSource() { Close(); }

}  // namespace vizave
