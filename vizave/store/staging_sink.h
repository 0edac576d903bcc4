// staging_sink.h - where a receiving machine's files land: new files in
// the staging directory, each under a number of ours.
//
// The caller's name is kept only in memory and never reaches the file
// system here: the staged file is "1", "2" ... made O_EXCL|O_NOFOLLOW in
// the staging directory's descriptor, mode 0600. Storing it under a clean
// name is the session's step, once the protocol says it is whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/transfer_machine.h"
#include "store/staging.h"

namespace vizave {

/// One file the caller sent, as it landed.
struct LandedFile {
  std::string SentName;     ///< the caller's name, untrusted
  std::string StagedName;   ///< its name in the staging directory; empty
                            ///< when it could not be made
  std::uint64_t Bytes = 0;  ///< bytes written to it
  bool Complete = false;    ///< ended complete and closed cleanly
  std::string Problem;      ///< why it could not be made or written
};

/// A staged file is written this many bytes at a time.
constexpr std::size_t kStagingWriteBytes = std::size_t{32} * 1024;

struct StagingSink : FileSink {
  const Staging* Dir = nullptr;
  std::vector<LandedFile> Files;  ///< in arrival order, one per Begin
  int Fd = -1;
  std::string Buffer;  ///< bytes taken, not yet written to the file

  /// Writes what Buffer holds; false (with the file's Problem) on failure.
  bool Flush();

  bool Begin(const IncomingFile& file) override;
  bool Write(const std::uint8_t* data, std::size_t size) override;
  bool End(bool complete) override;
  ~StagingSink() override;
};

}  // namespace vizave
