// staging_sink.h - where a receiving machine's files land, and where each
// is kept before the machine may confirm it.
//
// The caller's name never reaches the file system while a file comes: the
// staged file is "1", "2" ... made O_EXCL|O_NOFOLLOW in the staging
// directory's descriptor, mode 0600. At the file's confirmed end the sink
// writes the rest, flushes it to the disk (fsync), gives it the name it
// keeps in the upload directory and has its record logged, all before End
// returns: the machine confirms a file to the caller only when End says it
// is kept. Whatever fails on the way, the staged copy (and a name given
// already) is removed at once, so later files of the batch get its room.
//
// Room: a file whose announced size would cut into the reserve is declined
// at its header, and one that reaches the reserve while it comes is
// stopped. Files past the session's bound are declined.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine_limits.h"
#include "protocol/transfer_machine.h"
#include "store/dos_names.h"
#include "store/staging.h"

namespace vizave {

/// How uploads are kept in a session.
struct StoreOptions {
  std::string UploadDir;  ///< absolute
  bool DosNames = false;  ///< under a mapped drive: DOS 8.3 names
  std::uint64_t ReserveBytes = kReserveKib * 1024;
  std::size_t MaxFiles = kMaxFiles;
};

/// One file the caller sent, as the store ended it.
struct LandedFile {
  std::size_t Number = 0;   ///< in arrival order, from 0
  std::string SentName;     ///< the caller's name, untrusted
  std::string LoggedName;   ///< the path it was kept as, or would have been
  std::uint64_t Bytes = 0;  ///< bytes written to it
  bool Kept = false;        ///< whole, flushed, named and logged
  bool Refused = false;     ///< declined at its header
  std::string Problem;      ///< short, for the log's reader: "disk full"
  std::string Detail;       ///< the whole message, with the system's words
  std::int64_t StartMillis = 0;
  std::int64_t EndMillis = 0;
};

/// A staged file is written this many bytes at a time.
constexpr std::size_t kStagingWriteBytes = std::size_t{32} * 1024;
/// Each time this much more of a staged file has been written, the system
/// is asked to start putting it on the disk, so that the fsync at the
/// file's end waits only for the tail (not for the whole file).
constexpr std::uint64_t kWritebackBytes = std::uint64_t{256} * 1024;

struct StagingSink : FileSink {
  const Staging* Dir = nullptr;
  StoreOptions Options;
  /// Logs a file just kept, before the caller is told; false when it
  /// could not be logged (the file is then taken back and fails).
  std::function<bool(const LandedFile&)> Keep;
  /// Told of every file the store has ended, kept or not, in order.
  std::function<void(const LandedFile&)> Ended;

  LandedFile Current;      ///< the file in hand
  std::string StagedName;  ///< its staged name; empty when none was made
  std::uint64_t Announced = kUnknownSize;
  std::size_t Begun = 0;  ///< files offered so far
  int Fd = -1;
  std::string Buffer;             ///< bytes taken, not yet written to the file
  std::uint64_t WrittenBack = 0;  ///< bytes whose writeback has been started
  DosNamesTaken DosTaken;

  /// Writes what Buffer holds; false (with the file's Problem) on failure.
  bool Flush();
  /// The room left above the reserve, in bytes.
  std::uint64_t Room() const;

  bool Begin(const IncomingFile& file) override;
  bool Write(const std::uint8_t* data, std::size_t size) override;
  bool End(bool complete) override;
  std::uint64_t FreeBytes() override;
  ~StagingSink() override;
};

/// The short reason for a system error: "disk full" for ENOSPC and EDQUOT,
/// else the system's words.
std::string ShortReason(int error);

}  // namespace vizave
