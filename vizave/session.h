// session.h - what a send session and a receive session share.
//
// Both run one protocol machine over the line through the pump, and decide
// each file's status from the machine's events and the way the pump ended.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "arguments.h"
#include "display/screen.h"
#include "display/transfer_view.h"
#include "line/pump.h"
#include "log/ledger.h"
#include "log/outcome.h"
#include "log/transfer_log.h"
#include "protocol/transfer_machine.h"
#include "store/staging_sink.h"

namespace vizave {

/// What a session is given: built by the program's entry from the
/// arguments and the environment, so that no session reads either.
struct SessionOptions {
  Protocol Kind = Protocol::Zmodem8k;
  PumpOptions Pump;    ///< carrier watch, idle limit, telnet
  StoreOptions Store;  ///< receiving: where and how uploads are kept
  /// Writes one record to the transfer log as its file ends; unset: the
  /// records are only counted.
  std::function<bool(const LogRecord&, std::string&)> Log;
};

/// What a session hands back: counts, the first incomplete files with
/// their reasons, and what went wrong. Every file's record has gone to the
/// log as it ended; nothing here grows with the batch past a few entries.
struct SessionResult {
  bool AllTransferred = false;  ///< every file S or R, the batch ended well
  std::uint64_t Files = 0;      ///< records written
  std::uint64_t Complete = 0;   ///< of them S or R
  std::uint64_t Bytes = 0;      ///< in complete files
  SessionStop Stop = SessionStop::Complete;
  std::string StopReason;  ///< the session's end in words ("complete" ...)
  /// The first kKeptIncomplete files not S or R, each with its reason,
  /// and the count of all of them.
  std::vector<IncompleteFile> Incomplete;
  std::uint64_t IncompleteCount = 0;
  bool LogFailed = false;  ///< a record could not be written: no log
  std::string LogError;
  /// What went wrong, for the caller to report, in order: the first
  /// kKeptErrors, then one line with the count of the rest.
  std::vector<std::string> Errors;
  std::uint64_t MoreErrors = 0;
};

/// Adds a message to `result`, keeping at most kKeptErrors.
void AddError(SessionResult& result, const std::string& message);

/// Readies `ledger` for a session run with `options`: its log writer and
/// the facts of the session known before it starts.
void BeginLedger(Ledger& ledger, const SessionOptions& options, bool sending);

/// Copies the ledger's counts and reasons into `result`.
void TakeLedger(SessionResult& result, const Ledger& ledger);

/// The idle limit in seconds: the value of VIZAVE_IDLE_SECONDS when it is
/// a whole number from 1 to kIdleLimitMaxSeconds, else kIdleLimitSeconds.
int IdleLimitSeconds(const char* envValue);

/// True when ZAPTA_TELNET<N>'s value says port N carries telnet: "1".
bool TelnetSwitch(const char* envValue);

/// The reserve in bytes from VIZAVE_RESERVE_KB's value: a whole number of
/// KiB from 0 to kReserveMaxKib, else kReserveKib.
std::uint64_t ReserveBytes(const char* envValue);

/// The bound on files of a session from VIZAVE_MAX_FILES's value: a whole
/// number from 1 to kMaxFilesMax, else kMaxFiles.
std::size_t MaxFiles(const char* envValue);

/// The session's options for these arguments, the environment's
/// variables read through `getEnv`.
SessionOptions SessionOptionsFor(const EngineArguments& arguments,
                                 char* (*getEnv)(const char*));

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

/// What both directions' sessions share: the watch, fed every event,
/// notice and round, and the one ledger the records go through. Each
/// session reads the events for its files its own way (OnFile).
struct SessionLedger : PumpObserver {
  SessionWatch Watch;
  Ledger Book;

  virtual void OnFile(const FileEvent& event, std::int64_t nowMillis) = 0;
  void OnEvent(const FileEvent& event, std::int64_t nowMillis) override;
  void OnNotice(const std::string& text) override;
  void OnRound(std::int64_t nowMillis, std::uint64_t onLine) override;
};

/// Runs `machine` over the line with the pump; sets `pumpEnd` and gives
/// the machine's own end.
template <typename Machine>
SessionEnd RunMachine(Machine& machine, Line& line,
                      const SessionOptions& options, PumpObserver& observer,
                      PumpEnd& pumpEnd) {
  pumpEnd = RunPump(line, HandleOf(machine), options.Pump, observer).End;
  return machine.Io.End;
}

/// Opens the display for `view` and decides whether stderr may be used.
/// A stall is shown against `idleLimitMillis`.
void BeginWatch(SessionWatch& watch, const Line& line,
                display::TransferView view, std::int64_t idleLimitMillis);
void WatchEvent(SessionWatch& watch, const FileEvent& event,
                std::int64_t nowMillis);
void WatchNotice(SessionWatch& watch, const std::string& text);
void WatchRound(SessionWatch& watch, std::int64_t nowMillis,
                std::uint64_t onLine);
/// Ends the display with the reason the session ended and closes it.
void EndWatch(SessionWatch& watch, SessionStop stop, std::int64_t nowMillis);

/// Why a session ended, as the display words it.
display::StopReason DisplayStopOf(SessionStop stop);

/// A file's time in flight, in nanoseconds, from two pump times.
std::int64_t ElapsedNanos(std::int64_t fromMillis, std::int64_t toMillis);

}  // namespace vizave
