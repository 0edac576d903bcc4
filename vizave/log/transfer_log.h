// transfer_log.h - the transfer log the driver reads: one CR LF line per file.
//
// FormatLogLine composes a whole line; the writer puts each line out with a
// single write. The layout is documented in docs/vizave.md.
#pragma once

#include <cstdint>
#include <string>

#include "common/transfer_log_layout.h"

namespace vizave {

/// One file's outcome. Status: one of the letters of
/// common/transfer_log_layout.h (sent, received, failed, carrier lost).
struct LogRecord {
  char Status = kStatusFailed;
  std::uint64_t Bytes = 0;        ///< the file's size (stored size for R)
  std::int64_t ElapsedNanos = 0;  ///< 0 when the file never started
  unsigned Errors = 0;
  unsigned BlockBytes = 0;
  /// The name logged: a sent file's name exactly as the send list gave it,
  /// an upload's stored path. Made one item (LogSafeName, log/log_item.h)
  /// when formatted.
  std::string Name;
};

/// Characters per second of a record: Bytes over ElapsedNanos, the time
/// counted as at least 1 ms; 0 when the file never started. Kept so that
/// ten times it fits 32 bits.
std::uint32_t CharsPerSecond(const LogRecord& record);

/// "<St> <size> <rate> bps <cps> cps <errors> errors 0 <block> <name> -1"
/// followed by CR LF, rate being cps * 10 (bits per second at 8N1).
std::string FormatLogLine(const LogRecord& record);

/// The transfer log being written. It is written under a temporary name
/// beside it and renamed into place once every record is in, so a log
/// that exists is a whole one: an engine that dies leaves none.
struct TransferLog {
  int Fd = -1;
  std::string Path;      ///< the name the driver reads
  std::string TempPath;  ///< Path + kLogTempSuffix while it is written
};

/// Appended to the log's name while it is written.
constexpr const char* kLogTempSuffix = ".part";

/// Creates the log under its temporary name, new (O_EXCL) and never
/// through a symlink: whatever held that name before (a log a killed
/// engine left, a symlink) is erased first.
bool OpenTransferLog(const std::string& path, TransferLog& log,
                     std::string& error);
/// Writes one formatted record in one write.
bool WriteLogRecord(TransferLog& log, const LogRecord& record,
                    std::string& error);
/// Puts the whole log in place (replacing, never following, whatever has
/// its name); on failure removes it, so no log is left.
bool CommitTransferLog(TransferLog& log, std::string& error);
/// Removes the log being written: no log is left.
void AbandonTransferLog(TransferLog& log);
/// Removes a log put in place, when nobody is left to read it.
void RemoveTransferLog(TransferLog& log);

}  // namespace vizave
