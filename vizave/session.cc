// session.cc - the relay of one lrzsz run and the status of a file in
// flight, for sends and receives alike.
#include "session.h"

#include <unistd.h>

#include <cstdlib>

#include "engine_limits.h"
#include "screen.h"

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

bool StartLrzsz(const std::vector<std::string>& argv, int dir, const Line& line,
                Child& child, std::string& error) {
  child.StdoutTo = OpenLineForChild(line);
  const bool started = SpawnChild(argv, dir, child, error);
  if (child.StdoutTo >= 0) close(child.StdoutTo);
  child.StdoutTo = -1;
  return started;
}

RelayResult RunSessionRelay(const EngineArguments& arguments, Line& line,
                            Child& child, bool receiving,
                            std::size_t batchFiles, ProgressTracker& tracker) {
  tracker.Receiving = receiving;
  TransferDisplay display;
  OpenTransferDisplay(line, batchFiles, display);
  RelayOptions options;
  options.WatchCarrier = arguments.WatchCarrier;
  options.CopyProgress = !StderrIsLine(line) && !StderrIsTerminal();
  options.Display = &display;
  options.IdleLimitSeconds = IdleLimitSeconds(std::getenv(kIdleLimitVariable));
  options.WatchCaller = arguments.Kind == Protocol::Zmodem8k;
  RelayResult result = RunRelay(line, child, options, tracker);
  CloseTransferDisplay(display, tracker);
  return result;
}

char InFlightStatus(RelayEnd end, bool watchCarrier) {
  if (end == RelayEnd::CarrierLost) return 'L';
  if (end == RelayEnd::LineDropped && watchCarrier) return 'L';
  return 'E';
}

}  // namespace vizave
