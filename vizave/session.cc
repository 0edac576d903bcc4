// session.cc - the options sessions are given, their results, the watch
// and the engine's messages, for sends and receives alike.
#include "session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "display/display_frame.h"
#include "display/display_lines.h"
#include "display/line_text.h"
#include "engine_limits.h"

namespace vizave {

// Falls back to the default as a whole: a bad value is never clamped or used in part, so "90s"
// gives kIdleLimitSeconds, not 90.
int IdleLimitSeconds(const char* envValue) {
  // strtol would skip leading blanks and take a sign. Asking for a digit first refuses those, and
  // the empty string too.
  if (envValue == nullptr || *envValue < '0' || *envValue > '9')
    return kIdleLimitSeconds;
  char* end = nullptr;
  const long seconds = std::strtol(envValue, &end, 10);
  // errno is not looked at: strtol gives LONG_MAX for a number too large, which the upper limit
  // refuses as long as it is below that.
  if (end == envValue || *end != '\0' || seconds < 1 ||
      seconds > kIdleLimitMaxSeconds)
    return kIdleLimitSeconds;
  return static_cast<int>(seconds);
}

namespace {

// A whole decimal number from `low` to `high`, else `fallback`.
std::uint64_t WholeNumber(const char* value, std::uint64_t low,
                          std::uint64_t high, std::uint64_t fallback) {
  // Without the digit test strtoull would take "-1" and wrap it to a huge number instead of
  // failing.
  if (value == nullptr || *value < '0' || *value > '9') return fallback;
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old error left here
  // would refuse a good value.
  errno = 0;
  const unsigned long long number = std::strtoull(value, &end, 10);
  if (errno != 0 || *end != '\0' || number < low || number > high)
    return fallback;
  return number;
}

}  // namespace

std::uint64_t ReserveBytes(const char* envValue) {
  // The range is checked in KiB, before multiplying: "2048" gives 2097152 bytes. "0" is in range
  // and gives a reserve of 0, not the default.
  return WholeNumber(envValue, 0, kReserveMaxKib, kReserveKib) * 1024;
}

// Unlike the reserve, "0" is out of range here and gives kMaxFiles.
std::size_t MaxFiles(const char* envValue) {
  return static_cast<std::size_t>(
      WholeNumber(envValue, 1, kMaxFilesMax, kMaxFiles));
}

// Log is not set here; until the caller sets it, records are only counted.
SessionOptions SessionOptionsFor(const EngineArguments& arguments,
                                 char* (*getEnv)(const char*)) {
  SessionOptions options;
  options.Kind = arguments.Kind;
  options.Pump.WatchCarrier = arguments.WatchCarrier;
  // Widened before multiplying, so the product is worked out in 64 bits. BeginLedger divides by
  // 1000 to get the seconds back.
  options.Pump.IdleLimitMillis =
      std::int64_t{IdleLimitSeconds(getEnv(kIdleLimitVariable))} * 1000;
  // The variable's name depends on the port: port 2 reads ZAPTA_TELNET2.
  const std::string telnet = "ZAPTA_TELNET" + std::to_string(arguments.Port);
  options.Pump.Telnet = TelnetSwitch(getEnv(telnet.c_str()));
  options.Store.ReserveBytes = ReserveBytes(getEnv(kReserveVariable));
  options.Store.MaxFiles = MaxFiles(getEnv(kMaxFilesVariable));
  return options;
}

bool TelnetSwitch(const char* envValue) {
  return envValue != nullptr && std::string(envValue) == "1";
}

void AddError(SessionResult& result, const std::string& message) {
  if (result.Errors.size() < kKeptErrors) {
    result.Errors.push_back(message);
  } else {
    // Later messages are only counted, so the first ones, nearest the cause, are kept and memory
    // stays bounded.
    ++result.MoreErrors;
  }
}

void BeginLedger(Ledger& ledger, const SessionOptions& options, bool sending) {
  ledger.Write = options.Log;
  ledger.Session.Sending = sending;
  ledger.Session.WatchCarrier = options.Pump.WatchCarrier;
  ledger.Session.IdleSeconds =
      static_cast<int>(options.Pump.IdleLimitMillis / 1000);
}

// Call it once the ledger's stop is settled, since the reason's words are made from it here.
// AllTransferred and Errors are not touched.
void TakeLedger(SessionResult& result, const Ledger& ledger) {
  result.Files = ledger.Files;
  result.Complete = ledger.Complete;
  result.Bytes = ledger.Bytes;
  result.Stop = ledger.Session.Stop;
  result.StopReason = StopText(ledger.Session);
  result.Incomplete = ledger.Incomplete;
  result.IncompleteCount = ledger.IncompleteCount;
  result.LogFailed = ledger.LogFailed;
  result.LogError = ledger.LogError;
}

void Report(const std::string& text) {
  std::fprintf(stderr, "vizave.com: %s\n", display::ShownName(text).c_str());
}

void BeginWatch(SessionWatch& watch, const Line& line,
                display::TransferView view, std::int64_t idleLimitMillis) {
  watch.View = std::move(view);
  // Set after the move, which replaces the whole view and would overwrite the limit.
  watch.View.IdleLimitMillis = idleLimitMillis;
  watch.Quiet = StderrIsLine(line);
  display::OpenScreen(line, watch.Screen);
}

void WatchEvent(SessionWatch& watch, const FileEvent& event,
                std::int64_t nowMillis) {
  display::ApplyEvent(watch.View, event, nowMillis);
}

void WatchNotice(SessionWatch& watch, const std::string& text) {
  if (!watch.Quiet) Report(text);
  display::ShowNotice(watch.Screen, text);
}

void WatchRound(SessionWatch& watch, std::int64_t nowMillis,
                std::uint64_t onLine) {
  display::NoteStreamed(watch.View, onLine, nowMillis);
  display::DrawScreen(watch.Screen, watch.View, nowMillis);
  // Memory stays flat in the batch's length: what is shown is forgotten.
  display::ForgetShown(watch.View,
                       watch.Screen.Fd >= 0 ? &watch.Screen.State : nullptr);
}

void SessionLedger::OnNotice(const std::string& text) {
  WatchNotice(Watch, text);
}

void SessionLedger::OnRound(std::int64_t nowMillis, std::uint64_t onLine) {
  WatchRound(Watch, nowMillis, onLine);
}

// The display is updated before the session's own OnFile runs, and both get the same time.
void SessionLedger::OnEvent(const FileEvent& event, std::int64_t nowMillis) {
  WatchEvent(Watch, event, nowMillis);
  OnFile(event, nowMillis);
}

display::StopReason DisplayStopOf(SessionStop stop) {
  switch (stop) {
    case SessionStop::LineDropped:
      return display::StopReason::LineDropped;
    case SessionStop::CarrierLost:
      return display::StopReason::CarrierLost;
    case SessionStop::Idle:
      return display::StopReason::Idle;
    case SessionStop::PeerCancelled:
      return display::StopReason::PeerCancelled;
    case SessionStop::WeCancelled:
      return display::StopReason::WeCancelled;
    case SessionStop::ProtocolFailed:
      return display::StopReason::ProtocolFailed;
    // A complete session has no stop reason to show, so it leaves the switch for None.
    case SessionStop::Complete:
      break;
  }
  return display::StopReason::None;
}

void EndWatch(SessionWatch& watch, SessionStop stop, std::int64_t nowMillis) {
  // The reason goes into the view first, because closing the screen is given that view.
  display::EndView(watch.View, DisplayStopOf(stop), nowMillis);
  display::CloseScreen(watch.Screen, watch.View, nowMillis);
}

std::int64_t ElapsedNanos(std::int64_t fromMillis, std::int64_t toMillis) {
  // A time that runs backwards counts as 0, never negative. From 1500 to 4000 is 2500 ms, returned
  // as 2500000000.
  const std::int64_t millis = toMillis > fromMillis ? toMillis - fromMillis : 0;
  return millis * 1000000;
}

}  // namespace vizave
