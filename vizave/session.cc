// session.cc - the relay of one lrzsz run and the status of a file in
// flight, for sends and receives alike.
#include "session.h"

#include "screen.h"

namespace vizave {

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
