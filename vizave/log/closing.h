// closing.h - the one line the engine ends every session with.
//
// Pure: from plain facts (how many files went through of how many, why
// the session stopped, each file that did not go through and why) to the
// text the engine writes on stderr and, with each incomplete file's
// reason, to the system log, so that an unattended node keeps why a run
// ended where the activity log only says "(aborted)".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "log/ledger.h"

namespace vizave {

/// What the closing line is made of.
struct ClosingFacts {
  std::size_t Done = 0;   ///< files sent or received whole
  std::size_t Files = 0;  ///< files of the session (listed, or offered)
  std::string Stop;       ///< why the session stopped; empty: it ended
  /// The first files that did not go through, each with its reason
  /// ("caller cancelled", "not found"), and how many more there were.
  std::vector<IncompleteFile> Incomplete;
  std::uint64_t MoreIncomplete = 0;
};

/// "2 of 3 files; stopped: caller silent for 60 s", "1 of 1 file".
std::string ClosingLine(const ClosingFacts& facts);

/// The closing line, then "; NAME: reason" for each incomplete file kept
/// (every control byte of a name shown as '?') and "; N more not
/// complete" for the rest: the system log's message.
std::string ClosingReport(const ClosingFacts& facts);

}  // namespace vizave
