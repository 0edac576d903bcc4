// ledger.h - one ledger for sends and receives: each file's record goes to
// the transfer log the moment its outcome is known.
//
// Nothing per file is kept for the batch: the record is decided by the
// outcome rule (log/outcome.h), written, and only counted. The names and
// reasons of the first few incomplete files are kept for the session's
// closing words, the rest counted, so memory stays flat in the length of
// the batch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "log/outcome.h"
#include "log/transfer_log.h"

namespace vizave {

/// A file that did not move whole, for the sysop.
struct IncompleteFile {
  std::string Name;  ///< as logged
  char Status = kStatusFailed;
  std::string Reason;  ///< "caller cancelled", "disk full" ...
};

struct Ledger {
  SessionFacts Session;  ///< Stop is known only at the session's end
  /// Writes one record to the transfer log; false with the reason when
  /// it could not. Unset: records are only counted (tests).
  std::function<bool(const LogRecord&, std::string&)> Write;
  bool LogFailed = false;      ///< a record could not be written: no log
  std::string LogError;        ///< why
  std::uint64_t Files = 0;     ///< records decided
  std::uint64_t Complete = 0;  ///< of them S or R
  std::uint64_t Bytes = 0;     ///< moved in complete files
  std::vector<IncompleteFile> Incomplete;  ///< the first kKeptIncomplete
  std::uint64_t IncompleteCount = 0;       ///< all of them
};

/// Decides `file`'s outcome, sets `record`'s status, writes it and counts
/// it. False when the log did not take it (the ledger is then failed and
/// writes no more).
bool LedgerRecord(Ledger& ledger, const FileFacts& file, LogRecord record,
                  Outcome* decided = nullptr);

}  // namespace vizave
