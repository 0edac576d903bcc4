// file_source.h - the files of a send list, read for a sending machine.
//
// Each file is opened by the absolute path it was planned with when the
// machine starts it, and read with pread, so a machine that goes back to
// an offset (a reposition) costs no seek.
#pragma once

#include <string>
#include <vector>

#include "protocol/transfer_machine.h"

namespace vizave {

struct PathFileSource : FileSource {
  std::vector<std::string> Paths;  ///< one per file of the machine's list
  int Fd = -1;

  bool Open(std::size_t index) override;
  long Read(std::uint64_t offset, std::uint8_t* data,
            std::size_t size) override;
  void Close() override;
  ~PathFileSource() override;
};

}  // namespace vizave
