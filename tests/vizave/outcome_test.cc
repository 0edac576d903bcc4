// outcome_test.cc - the one rule for a file's letter and reason, over every
// combination of its end, the session's end, the carrier watch and the
// store.
//
// The expected letter is worked out here by the rule as the driver reads
// it, not by calling the code: S or R only for a delivered file the store
// kept (sending: always kept), L for a file in flight when the carrier
// went or the watched line dropped, E for all else; a reason exactly when
// the letter is not S or R.
#include "log/outcome.h"

#include <gtest/gtest.h>

#include <string>

namespace vizave {
namespace {

constexpr FileFate kFates[] = {FileFate::Delivered, FileFate::Refused,
                               FileFate::Failed,    FileFate::CutShort,
                               FileFate::NotEnded,  FileFate::NotOffered};
constexpr SessionStop kStops[] = {
    SessionStop::Complete,    SessionStop::PeerCancelled,
    SessionStop::WeCancelled, SessionStop::ProtocolFailed,
    SessionStop::LineDropped, SessionStop::CarrierLost,
    SessionStop::Idle};

char ExpectedLetter(FileFate fate, SessionStop stop, bool carrier, bool stored,
                    bool sending) {
  if (fate == FileFate::Delivered && (stored || sending))
    return sending ? 'S' : 'R';
  const bool inFlight =
      fate == FileFate::CutShort || fate == FileFate::NotEnded;
  if (inFlight && (stop == SessionStop::CarrierLost ||
                   (stop == SessionStop::LineDropped && carrier)))
    return 'L';
  return 'E';
}

TEST(OutcomeTest, EveryCombination) {
  int cases = 0;
  for (const bool sending : {false, true}) {
    for (const FileFate fate : kFates) {
      for (const SessionStop stop : kStops) {
        for (const bool carrier : {false, true}) {
          for (const bool stored : {false, true}) {
            for (const bool problem : {false, true}) {
              SessionFacts session;
              session.Sending = sending;
              session.Stop = stop;
              session.WatchCarrier = carrier;
              session.IdleSeconds = 60;
              FileFacts file;
              file.Fate = fate;
              file.Stored = stored;
              if (problem) file.Problem = "disk full";
              const Outcome outcome = DecideOutcome(file, session);
              const char letter =
                  ExpectedLetter(fate, stop, carrier, stored, sending);
              SCOPED_TRACE(::testing::Message()
                           << "sending " << sending << " fate "
                           << static_cast<int>(fate) << " stop "
                           << static_cast<int>(stop) << " carrier " << carrier
                           << " stored " << stored << " problem " << problem);
              EXPECT_EQ(letter, outcome.Status);
              const bool complete = letter == 'S' || letter == 'R';
              EXPECT_EQ(complete, outcome.Reason.empty());
              // The store's or source's own words come first.
              if (!complete && problem) {
                EXPECT_EQ("disk full", outcome.Reason);
              }
              ++cases;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(2 * 6 * 7 * 2 * 2 * 2, cases);
}

// The words a sysop reads for a file in flight, by the session's end.
TEST(OutcomeTest, ReasonsForAFileInFlight) {
  const struct {
    SessionStop Stop;
    const char* Reason;
  } rows[] = {
      {SessionStop::PeerCancelled, "caller cancelled"},
      {SessionStop::Idle, "caller silent for 60 s"},
      {SessionStop::LineDropped, "line dropped"},
      {SessionStop::CarrierLost, "carrier lost"},
      {SessionStop::WeCancelled, "a stop signal"},
      {SessionStop::ProtocolFailed, "protocol gave up"},
  };
  for (const auto& row : rows) {
    SessionFacts session;
    session.Stop = row.Stop;
    session.IdleSeconds = 60;
    FileFacts file;
    file.Fate = FileFate::CutShort;
    EXPECT_EQ(row.Reason, DecideOutcome(file, session).Reason);
    EXPECT_EQ(row.Reason, StopText(session));
  }
  SessionFacts sending;
  sending.Sending = true;
  FileFacts refused;
  refused.Fate = FileFate::Refused;
  EXPECT_EQ("refused by the caller", DecideOutcome(refused, sending).Reason);
  FileFacts missing;
  missing.Fate = FileFate::NotOffered;
  missing.Problem = "not found";
  EXPECT_EQ("not found", DecideOutcome(missing, sending).Reason);
}

// The session's end from the pump's and the machine's: the pump's wins.
TEST(OutcomeTest, StopOfThePumpAndTheMachine) {
  EXPECT_EQ(SessionStop::Complete,
            StopOf(PumpEnd::Finished, SessionEnd::Complete));
  EXPECT_EQ(SessionStop::PeerCancelled,
            StopOf(PumpEnd::Finished, SessionEnd::PeerCancelled));
  EXPECT_EQ(SessionStop::ProtocolFailed,
            StopOf(PumpEnd::Finished, SessionEnd::Failed));
  EXPECT_EQ(SessionStop::Idle, StopOf(PumpEnd::Idle, SessionEnd::WeCancelled));
  EXPECT_EQ(SessionStop::CarrierLost,
            StopOf(PumpEnd::CarrierLost, SessionEnd::WeCancelled));
  EXPECT_EQ(SessionStop::LineDropped,
            StopOf(PumpEnd::LineDropped, SessionEnd::Failed));
  EXPECT_EQ(SessionStop::WeCancelled,
            StopOf(PumpEnd::Stopped, SessionEnd::WeCancelled));
}

}  // namespace
}  // namespace vizave
