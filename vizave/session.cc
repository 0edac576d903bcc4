// session.cc - the status of a file cut short, the idle limit and the
// engine's messages, for sends and receives alike.
#include "session.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "display/display_lines.h"
#include "display/line_text.h"
#include "engine_limits.h"
#include "system.h"

namespace vizave {

int IdleLimitSeconds(const char* envValue) {
  if (envValue == nullptr || *envValue < '0' || *envValue > '9')
    return kIdleLimitSeconds;
  char* end = nullptr;
  const long seconds = std::strtol(envValue, &end, 10);
  if (end == envValue || *end != '\0' || seconds < 1 ||
      seconds > kIdleLimitMaxSeconds)
    return kIdleLimitSeconds;
  return static_cast<int>(seconds);
}

PumpOptions PumpOptionsFor(const EngineArguments& arguments) {
  PumpOptions options;
  options.WatchCarrier = arguments.WatchCarrier;
  options.IdleLimitMillis =
      std::int64_t{IdleLimitSeconds(SystemCalls.GetEnv(kIdleLimitVariable))} *
      1000;
  const std::string telnet = "ZAPTA_TELNET" + std::to_string(arguments.Port);
  options.Telnet = TelnetSwitch(SystemCalls.GetEnv(telnet.c_str()));
  return options;
}

bool TelnetSwitch(const char* envValue) {
  return envValue != nullptr && std::string(envValue) == "1";
}

char InFlightStatus(PumpEnd end, bool watchCarrier) {
  if (end == PumpEnd::CarrierLost) return kStatusCarrierLost;
  if (end == PumpEnd::LineDropped && watchCarrier) return kStatusCarrierLost;
  return kStatusFailed;
}

void Report(const std::string& text) {
  std::fprintf(stderr, "vizave.com: %s\n", display::ShownName(text).c_str());
}

void BeginWatch(SessionWatch& watch, const Line& line,
                display::TransferView view) {
  watch.View = std::move(view);
  watch.View.IdleLimitMillis =
      std::int64_t{IdleLimitSeconds(SystemCalls.GetEnv(kIdleLimitVariable))} *
      1000;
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
}

void SessionLedger::OnNotice(const std::string& text) {
  WatchNotice(Watch, text);
}

void SessionLedger::OnRound(std::int64_t nowMillis, std::uint64_t onLine) {
  WatchRound(Watch, nowMillis, onLine);
}

display::StopReason StopReasonOf(PumpEnd pumpEnd, SessionEnd end) {
  switch (pumpEnd) {
    case PumpEnd::LineDropped:
      return display::StopReason::LineDropped;
    case PumpEnd::CarrierLost:
      return display::StopReason::CarrierLost;
    case PumpEnd::Idle:
      return display::StopReason::Idle;
    case PumpEnd::Stopped:
      return display::StopReason::WeCancelled;
    case PumpEnd::Finished:
      break;
  }
  switch (end) {
    case SessionEnd::PeerCancelled:
      return display::StopReason::PeerCancelled;
    case SessionEnd::WeCancelled:
      return display::StopReason::WeCancelled;
    case SessionEnd::Failed:
      return display::StopReason::ProtocolFailed;
    default:
      return display::StopReason::None;
  }
}

std::string StopWords(PumpEnd pumpEnd, SessionEnd end) {
  const display::StopReason reason = StopReasonOf(pumpEnd, end);
  if (pumpEnd == PumpEnd::Stopped) return "a stop signal";
  if (reason == display::StopReason::Idle)
    return "caller silent for " +
           std::to_string(
               IdleLimitSeconds(SystemCalls.GetEnv(kIdleLimitVariable))) +
           " s";
  return display::StopText(reason);
}

std::string InFlightWhy(const std::string& stop) {
  return stop.empty() ? "failed" : stop;
}

void EndWatch(SessionWatch& watch, PumpEnd pumpEnd, SessionEnd end,
              std::int64_t nowMillis) {
  display::EndView(watch.View, StopReasonOf(pumpEnd, end), nowMillis);
  display::CloseScreen(watch.Screen, watch.View, nowMillis);
}

std::int64_t ElapsedNanos(std::int64_t fromMillis, std::int64_t toMillis) {
  const std::int64_t millis = toMillis > fromMillis ? toMillis - fromMillis : 0;
  return millis * 1000000;
}

}  // namespace vizave
