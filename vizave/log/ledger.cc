// ledger.cc - deciding, writing and counting each file's record.
#include "log/ledger.h"

#include "engine_limits.h"

namespace vizave {

// Settles one file: the outcome rule picks the letter, the counters follow, and the write comes
// last, so the totals keep counting even once the log has failed.
bool LedgerRecord(Ledger& ledger, const FileFacts& file, LogRecord record,
                  Outcome* decided) {
  const Outcome outcome = DecideOutcome(file, ledger.Session);
  // Set ahead of every return, so the caller learns the outcome even when the log write fails.
  if (decided != nullptr) *decided = outcome;
  record.Status = outcome.Status;
  ++ledger.Files;
  if (outcome.Reason.empty()) {
    ++ledger.Complete;
    ledger.Bytes += record.Bytes;
  } else {
    ++ledger.IncompleteCount;
    if (ledger.Incomplete.size() < kKeptIncomplete)
      ledger.Incomplete.push_back(
          {record.Name, outcome.Status, outcome.Reason});
  }
  if (ledger.LogFailed) return false;
  if (!ledger.Write) return true;
  std::string error;
  if (ledger.Write(record, error)) return true;
  ledger.LogFailed = true;
  ledger.LogError = error;
  return false;
}

}  // namespace vizave
