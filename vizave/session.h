// session.h - what a send session and a receive session share.
//
// Both relay one lrzsz run over the line and decide, for a file caught in
// flight when the run ended early, which status it gets.
#pragma once

#include <string>
#include <vector>

#include "arguments.h"
#include "line.h"
#include "lrzsz_progress.h"
#include "relay.h"

namespace vizave {

/// The status of a file in flight when the session ended early: L when
/// the carrier was lost (or the line dropped while the carrier was
/// watched), else E.
char InFlightStatus(RelayEnd end, bool watchCarrier);

/// The idle limit in seconds: the value of VIZAVE_IDLE_SECONDS when it is
/// a whole number from 1 to kIdleLimitMaxSeconds, else kIdleLimitSeconds.
int IdleLimitSeconds(const char* envValue);

/// Starts sz or rz in the directory open as `dir` (the current one when -1)
/// with its stdout on the line itself where the line allows (OpenLineForChild),
/// else on a pipe for the relay.
bool StartLrzsz(const std::vector<std::string>& argv, int dir, const Line& line,
                Child& child, std::string& error);

/// Relays one lrzsz run over the line until it has ended, with the carrier
/// watched as the arguments ask, the transfer shown on the console (a batch
/// of `batchFiles`, 0 when not known) and lrzsz's progress copied to stderr
/// unless stderr is the line itself or a terminal; `tracker` collects its
/// per-file messages.
RelayResult RunSessionRelay(const EngineArguments& arguments, Line& line,
                            Child& child, bool receiving,
                            std::size_t batchFiles, ProgressTracker& tracker);

}  // namespace vizave
