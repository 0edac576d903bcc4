// relay.h - moves bytes between the line and lrzsz until it ends.
//
// lrzsz's stdin and stderr are pipes, never the line: lrzsz flushes its
// stdin's terminal as it ends, which on the line would throw away its
// closing bytes. Its stdout is the line itself where the line can be opened
// again (a terminal or a pipe), else a pipe the relay copies to the line.
// The relay reads every byte that comes from the line, so it notices a
// dropped line or carrier at once and enforces the idle watchdog. lrzsz's
// stderr is copied to ours and fed to the tracker.
#pragma once

#include <cstdint>

#include "child.h"
#include "engine_limits.h"
#include "line.h"
#include "lrzsz_progress.h"
#include "screen.h"

namespace vizave {

enum class RelayEnd {
  Finished,     ///< lrzsz ended by itself
  LineDropped,  ///< reading or writing the line failed (hang-up, EIO, EOF)
  CarrierLost,  ///< carrier detect went low while watched
  Idle,         ///< no sign of life for the idle limit (see RelayOptions)
  Stopped,      ///< SIGINT, SIGTERM or SIGHUP
  Cancelled,    ///< the caller sent the ZMODEM cancel
};

struct RelayOptions {
  bool WatchCarrier = false;
  bool CopyProgress = true;            ///< copy lrzsz's stderr to ours
  TransferDisplay* Display = nullptr;  ///< the console's, when shown
  bool WatchCaller = false;  ///< read the caller's ZMODEM (caller_watch.h)
  /// The transfer ends when, for this long, no byte came from the line and
  /// (when sending) sz reported no progress. What lrzsz writes to the line
  /// is no sign of life: a receiver waiting on a frozen caller keeps
  /// writing its retry headers.
  int IdleLimitSeconds = kIdleLimitSeconds;
};

struct RelayResult {
  RelayEnd End = RelayEnd::Finished;
  int WaitStatus = 0;  ///< lrzsz's, as from waitpid
  std::uint64_t BytesToLine = 0;
  std::uint64_t BytesFromLine = 0;
};

/// Runs until lrzsz has ended (ending it first when the transfer must
/// stop); every wait inside is bounded. Closes the child's pipes.
RelayResult RunRelay(Line& line, Child& child, const RelayOptions& options,
                     ProgressTracker& tracker);

/// True when lrzsz ended by itself with exit code 0.
bool LrzszSucceeded(const RelayResult& result);

}  // namespace vizave
