// session.h - what a send session and a receive session share.
//
// Both run one protocol machine over the line through the pump, and decide
// each file's status from the machine's events and the way the pump ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arguments.h"
#include "display/screen.h"
#include "display/transfer_view.h"
#include "line/pump.h"
#include "log/transfer_log.h"
#include "protocol/transfer_machine.h"

namespace vizave {

/// What a session hands back: one record per file, and what went wrong.
struct SessionResult {
  std::vector<LogRecord> Records;
  bool AllTransferred = false;      ///< every file S or R, the batch ended well
  std::vector<std::string> Errors;  ///< what went wrong, for the caller to
                                    ///< report, in order
  /// Why the session stopped (StopWords); empty when it ended as the
  /// protocol says.
  std::string Stop;
  /// For each record, why its file did not go through ("not found",
  /// "caller cancelled"); empty for a file sent or received.
  std::vector<std::string> Why;
};

/// The status of a file cut short in flight: L when the carrier was lost
/// (or the line dropped while the carrier was watched), else E.
char InFlightStatus(PumpEnd end, bool watchCarrier);

/// The idle limit in seconds: the value of VIZAVE_IDLE_SECONDS when it is
/// a whole number from 1 to kIdleLimitMaxSeconds, else kIdleLimitSeconds.
int IdleLimitSeconds(const char* envValue);

/// True when ZAPTA_TELNET<N>'s value says port N carries telnet: "1".
bool TelnetSwitch(const char* envValue);

/// The pump's options for these arguments and this environment.
PumpOptions PumpOptionsFor(const EngineArguments& arguments);

/// Writes "vizave.com: <text>" and a newline to stderr, the text shown
/// with display::ShownName (every control byte as '?').
void Report(const std::string& text);

/// What both sessions show and tell while the pump runs: every event and
/// round goes to the display on the sysop's terminal, every notice to it
/// and to stderr (not while stderr is the line itself).
struct SessionWatch {
  display::TransferView View;
  display::Screen Screen;
  bool Quiet = false;  ///< stderr is the line: nothing may go there now
};

/// What a session's ledger shares: the watch, fed every notice and round;
/// each ledger reads the events its own way.
struct SessionLedger : PumpObserver {
  SessionWatch Watch;

  void OnNotice(const std::string& text) override;
  void OnRound(std::int64_t nowMillis, std::uint64_t onLine) override;
};

/// Runs `machine` over the line with the pump; sets `pumpEnd` and gives
/// the machine's own end.
template <typename Machine>
SessionEnd RunMachine(Machine& machine, Line& line,
                      const EngineArguments& arguments, PumpObserver& observer,
                      PumpEnd& pumpEnd) {
  pumpEnd =
      RunPump(line, HandleOf(machine), PumpOptionsFor(arguments), observer).End;
  return machine.Io.End;
}

/// Opens the display for `view` and decides whether stderr may be used.
void BeginWatch(SessionWatch& watch, const Line& line,
                display::TransferView view);
void WatchEvent(SessionWatch& watch, const FileEvent& event,
                std::int64_t nowMillis);
void WatchNotice(SessionWatch& watch, const std::string& text);
void WatchRound(SessionWatch& watch, std::int64_t nowMillis,
                std::uint64_t onLine);
/// Ends the display with the reason the session ended and closes it.
void EndWatch(SessionWatch& watch, PumpEnd pumpEnd, SessionEnd end,
              std::int64_t nowMillis);

/// Why a session ended, as the display words it.
display::StopReason StopReasonOf(PumpEnd pumpEnd, SessionEnd end);

/// Why a session stopped, for the closing line and the system log: the
/// display's words, the idle limit's with its length ("caller silent for
/// 60 s"), a signal's as "a stop signal"; empty when it ended as the
/// protocol says.
std::string StopWords(PumpEnd pumpEnd, SessionEnd end);

/// Why a file cut short in flight did not go through: the session's stop
/// words, else "failed".
std::string InFlightWhy(const std::string& stop);

/// A file's time in flight, in nanoseconds, from two pump times.
std::int64_t ElapsedNanos(std::int64_t fromMillis, std::int64_t toMillis);

}  // namespace vizave
