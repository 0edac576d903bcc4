// session.cc - the relay of one lrzsz run and the status of a file in
// flight, for sends and receives alike.
#include "session.h"

namespace vizave {

RelayResult RunSessionRelay(const EngineArguments& arguments, Line& line,
                            Child& child, bool receiving,
                            ProgressTracker& tracker) {
  tracker.Receiving = receiving;
  RelayOptions options;
  options.WatchCarrier = arguments.WatchCarrier;
  options.CopyProgress = !StderrIsLine(line);
  options.WatchCaller = arguments.Kind == Protocol::Zmodem8k;
  return RunRelay(line, child, options, tracker);
}

char InFlightStatus(RelayEnd end, bool watchCarrier) {
  if (end == RelayEnd::CarrierLost) return 'L';
  if (end == RelayEnd::LineDropped && watchCarrier) return 'L';
  return 'E';
}

}  // namespace vizave
