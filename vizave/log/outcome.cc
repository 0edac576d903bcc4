// outcome.cc - a file's status letter and reason, from the facts alone.
//
// Only an end the protocol confirmed, and an upload the store kept, is a
// completed file: the driver bills and credits from these letters.
#include "log/outcome.h"

namespace vizave {

// Turns the ends reported by the pump and the protocol machine into one session stop, then uses
// that stop to decide a file's letter and reason. The pump's end takes precedence; the machine's
// is consulted only when the pump finished normally. The stop's words become the reason for a file
// in flight or never offered that brings no problem text of its own. The functions work from their
// arguments alone and keep no state between calls.
SessionStop StopOf(PumpEnd pumpEnd, SessionEnd end) {
  switch (pumpEnd) {
    case PumpEnd::LineDropped:
      return SessionStop::LineDropped;
    case PumpEnd::CarrierLost:
      return SessionStop::CarrierLost;
    case PumpEnd::Idle:
      return SessionStop::Idle;
    case PumpEnd::Stopped:
      return SessionStop::WeCancelled;
    case PumpEnd::Finished:
      break;
  }
  switch (end) {
    case SessionEnd::PeerCancelled:
      return SessionStop::PeerCancelled;
    case SessionEnd::WeCancelled:
      return SessionStop::WeCancelled;
    case SessionEnd::Failed:
      return SessionStop::ProtocolFailed;
    case SessionEnd::Running:
    case SessionEnd::Complete:
      break;
  }
  return SessionStop::Complete;
}

std::string StopText(const SessionFacts& session) {
  switch (session.Stop) {
    case SessionStop::Complete:
      return "complete";
    case SessionStop::PeerCancelled:
      return "caller cancelled";
    case SessionStop::WeCancelled:
      return "a stop signal";
    case SessionStop::ProtocolFailed:
      return "protocol gave up";
    case SessionStop::LineDropped:
      return "line dropped";
    case SessionStop::CarrierLost:
      return "carrier lost";
    case SessionStop::Idle:
      return "caller silent for " + std::to_string(session.IdleSeconds) + " s";
  }
  // Reached only if Stop holds a value outside the enumeration, since each named case returns
  // above.
  return "complete";
}

Outcome DecideOutcome(const FileFacts& file, const SessionFacts& session) {
  Outcome outcome;
  const bool inFlight =
      file.Fate == FileFate::CutShort || file.Fate == FileFate::NotEnded;
  if (file.Fate == FileFate::Delivered && (session.Sending || file.Stored)) {
    outcome.Status = session.Sending ? kStatusSent : kStatusReceived;
    return outcome;
  }
  // Only the letter is settled here; the reason is chosen separately below, so a file cut short by
  // a lost carrier can be L and still say "disk full".
  if (inFlight &&
      (session.Stop == SessionStop::CarrierLost ||
       (session.Stop == SessionStop::LineDropped && session.WatchCarrier)))
    outcome.Status = kStatusCarrierLost;
  if (!file.Problem.empty()) {
    outcome.Reason = file.Problem;
  } else if (inFlight) {
    // A session that ended "complete" with a file in flight: the
    // protocol ended the batch before the file's end.
    outcome.Reason = session.Stop == SessionStop::Complete
                         ? "batch ended before the file did"
                         : StopText(session);
  } else {
    switch (file.Fate) {
      // A delivered file gets this far only when receiving with Stored false; it keeps the default
      // failed status.
      case FileFate::Delivered:
        outcome.Reason = "not stored";
        break;
      case FileFate::Refused:
        outcome.Reason = session.Sending ? "refused by the caller" : "refused";
        break;
      case FileFate::Failed:
        outcome.Reason = "transfer failed";
        break;
      case FileFate::NotOffered:
        outcome.Reason = session.Stop == SessionStop::Complete
                             ? "not sent"
                             : "not sent: " + StopText(session);
        break;
      // Not reached, as inFlight caught both above; listed so the switch names every fate.
      case FileFate::CutShort:
      case FileFate::NotEnded:
        break;
    }
  }
  return outcome;
}

}  // namespace vizave
