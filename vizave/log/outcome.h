// outcome.h - the one rule that decides what the driver is told of a file.
//
// Pure: a file's end as the protocol saw it, how the session ended,
// whether the carrier was watched and whether the store kept the file
// give its status letter and, for a file that did not move whole, a short
// reason in words a sysop reads in a log ("caller cancelled", "disk
// full"). Sends and receives both take their letters from here.
#pragma once

#include <string>

#include "line/pump.h"
#include "protocol/transfer_machine.h"

namespace vizave {

/// How a file's part of the session ended, as the ledger saw it.
enum class FileFate {
  Delivered,   ///< the protocol says it moved whole (FileEnd::Delivered)
  Refused,     ///< declined by the receiver (a ZSKIP, our store's refusal)
  Failed,      ///< could not be moved (an error, retries ran out)
  CutShort,    ///< the session ended while it was in flight
  NotEnded,    ///< offered, and the session ended with no end for it
  NotOffered,  ///< planned (a listed file), never offered
};

/// How the whole session ended: the pump's end, else the machine's.
enum class SessionStop {
  Complete,        ///< the batch ended as the protocol says
  PeerCancelled,   ///< the caller sent its cancel
  WeCancelled,     ///< a signal stopped the engine, or it cancelled
  ProtocolFailed,  ///< the protocol gave up (retries, a fatal error)
  LineDropped,     ///< reading or writing the line failed, or end of file
  CarrierLost,     ///< carrier detect went low while watched
  Idle,            ///< the caller did not move the transfer on in time
};

/// What the ledger knows of one file when its outcome is decided.
struct FileFacts {
  FileFate Fate = FileFate::NotOffered;
  /// Receiving: the store kept it under its name (always true when
  /// sending: the far side holds what it confirmed).
  bool Stored = false;
  /// The store's or the source's own reason when it failed or refused the
  /// file ("disk full", "no room (reserve)", "not found"); empty if none.
  std::string Problem;
};

/// What the ledger knows of the session.
struct SessionFacts {
  bool Sending = false;
  SessionStop Stop = SessionStop::Complete;
  bool WatchCarrier = false;
  int IdleSeconds = 0;  ///< the idle limit, for the reason's words
};

/// A file's status letter (common/transfer_log_layout.h) and why it is
/// not S or R (empty when it is).
struct Outcome {
  char Status = kStatusFailed;
  std::string Reason;
};

/// The session's end as one value.
SessionStop StopOf(PumpEnd pumpEnd, SessionEnd end);

/// The session's end in words: "complete", "caller cancelled", "caller
/// silent for 60 s", "line dropped", "carrier lost", "a stop signal",
/// "protocol gave up".
std::string StopText(const SessionFacts& session);

/// The rule. S (sending) or R (receiving) only for a file the protocol
/// delivered and, receiving, the store kept; a file cut short or left in
/// flight is L when the carrier was lost, or the line dropped while the
/// carrier was watched, else E; everything else is E. The reason is the
/// store's or source's own when it gave one, else the session's end for a
/// file in flight, else words for what the protocol saw.
Outcome DecideOutcome(const FileFacts& file, const SessionFacts& session);

}  // namespace vizave
