// closing.h - the one line the engine ends every session with.
//
// Pure: from plain facts (how many files went through of how many, why
// the session stopped, each file that did not go through and why) to the
// text the engine writes on stderr and, with each incomplete file's
// reason, to the system log, so that an unattended node keeps why a run
// ended where the activity log only says "(aborted)".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vizave {

/// A file that did not go through, and why ("caller cancelled", "not
/// found", "not sent").
struct IncompleteFile {
  std::string Name;
  std::string Why;
};

/// What the closing line is made of.
struct ClosingFacts {
  std::size_t Done = 0;   ///< files sent or received whole
  std::size_t Files = 0;  ///< files of the session (listed, or offered)
  std::string Stop;       ///< why the session stopped; empty: it ended
  std::vector<IncompleteFile> Incomplete;
};

/// "2 of 3 files; stopped: caller silent for 60 s", "1 of 1 file".
std::string ClosingLine(const ClosingFacts& facts);

/// The closing line, then "; NAME: why" for each incomplete file, every
/// control byte of a name shown as '?': the system log's message.
std::string ClosingReport(const ClosingFacts& facts);

}  // namespace vizave
