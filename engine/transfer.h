// transfer.h - one send or one receive session, from plan to log records.
//
// Each session runs lrzsz once over the open line and returns one record
// per file in the order of the send list or of arrival. How each outcome
// is decided is described in docs/vizave.md.
#ifndef VIZAVE_TRANSFER_H_
#define VIZAVE_TRANSFER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "arguments.h"
#include "line.h"
#include "relay.h"
#include "transfer_log.h"

namespace vizave {

/// A file of the send list, checked before the session starts.
struct SendItem {
  std::string ListedName;  ///< as the send list gave it; what is logged
  std::string FullName;    ///< absolute, to open and send the file
  std::uint64_t Bytes = 0;
  bool Sendable = false;  ///< a readable regular file
};

struct SessionResult {
  std::vector<LogRecord> Records;
  bool AllTransferred = false;  ///< every file S or R, lrzsz content
};

/// Resolves the listed names against cwd and checks each file; a file that
/// cannot be sent is reported on stderr. A name that would not be one item
/// of the transfer log (it holds a blank, a tab or CR) is not sent: the
/// log could only name another file.
std::vector<SendItem> PlanSend(const std::vector<std::string>& names,
                               const std::string& cwd);

/// E records for every listed file, for a session that never ran.
std::vector<LogRecord> UnsentRecords(const std::vector<SendItem>& items,
                                     unsigned block_bytes);

/// The status of a file in flight when the session ended early: L when
/// the carrier was lost (or the line dropped while the carrier was
/// watched), else E.
char InFlightStatus(RelayEnd end, bool watch_carrier);

/// Relays one lrzsz run over the line until it has ended, with the carrier
/// watched as the arguments ask and lrzsz's progress copied to stderr
/// unless stderr is the line itself; `tracker` collects its per-file
/// messages.
RelayResult RunSessionRelay(const EngineArguments& arguments, Line* line,
                            Child* child, bool receiving,
                            ProgressTracker* tracker);

SessionResult RunSend(const EngineArguments& arguments,
                      const std::vector<SendItem>& items, Line* line);

/// Receives into upload_dir (absolute) through a staging directory.
SessionResult RunReceive(const EngineArguments& arguments,
                         const std::string& upload_dir, Line* line);

}  // namespace vizave

#endif  // VIZAVE_TRANSFER_H_
