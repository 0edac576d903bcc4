// file_source.cc - opens and reads the files being sent.
#include "store/file_source.h"

#include <cerrno>

#include "system.h"

namespace vizave {

bool PathFileSource::Open(std::size_t index) {
  Close();
  if (index >= Paths.size()) return false;
  // O_NONBLOCK: a FIFO swapped in for a listed file must not hang the
  // open; only a regular file is read.
  Fd = SystemCalls.Open(Paths[index].c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK,
                        0);
  if (Fd < 0) return false;
  struct stat info;
  if (SystemCalls.StatOpen(Fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    Close();
    return false;
  }
  return true;
}

long PathFileSource::Read(std::uint64_t offset, std::uint8_t* data,
                          std::size_t size) {
  if (Fd < 0) return -1;
  for (;;) {
    const ssize_t n =
        SystemCalls.ReadAt(Fd, data, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

void PathFileSource::Close() {
  if (Fd >= 0) SystemCalls.Close(Fd);
  Fd = -1;
}

// (this class's own Close: no class derived from it is left to call)
PathFileSource::~PathFileSource() { PathFileSource::Close(); }

}  // namespace vizave
