// send.h - one send session, from the send list's names to log records.
//
// The session runs one protocol machine over the open line and logs one
// record per file, as it ends, in the order of the send list. How each outcome
// is decided is described in docs/vizave.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arguments.h"
#include "line/line.h"
#include "log/transfer_log.h"
#include "session.h"

namespace vizave {

/// A file of the send list, checked before the session starts.
struct SendItem {
  std::string ListedName;  ///< as the send list gave it; what is logged
  std::string FullName;    ///< absolute, to open and send the file
  std::uint64_t Bytes = 0;
  std::int64_t ModifiedSeconds = 0;
  std::uint32_t Mode = 0;
  bool Sendable = false;  ///< a readable regular file
  std::string Problem;    ///< why it cannot be sent, when it cannot
  std::string Reason;     ///< the same, short, for the log's reader
};

/// Resolves the listed names against cwd and checks each file; a file that
/// cannot be sent says why in its Problem, and so does a name that would
/// not be one item of the transfer log (it holds a blank, a tab or CR): the
/// log could only name another file. Nothing here prints: the program's
/// entry reports every problem and error in one place.
std::vector<SendItem> PlanSend(const std::vector<std::string>& names,
                               const std::string& cwd);

/// E records for every listed file, for a session that never ran
/// (`why`: for the files that could have been sent).
SessionResult UnsentFiles(const SessionOptions& options,
                          const std::vector<SendItem>& items,
                          const std::string& why);

/// Sends every sendable item in one session; each record goes to
/// options.Log as its file ends, in the order of `items`.
SessionResult RunSend(const SessionOptions& options,
                      const std::vector<SendItem>& items, Line& line);

}  // namespace vizave
