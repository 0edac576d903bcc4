// hold.h - a run of the driver holding the relay's line.
//
// The run connects to the relay's socket and waits for "held"; the
// connection is left open and inherited by the program, so the line stays
// held while anything of the run still has it (the driver, the engine it
// starts) and comes back to the emulator when the last of them ends, also
// when the run is killed.
#pragma once

#include <string>

/// Connects to the relay at `socketPath` and waits (at most `waitMillis`)
/// until it has handed the line over; the connection's descriptor in
/// `holder`, open across exec. False with the reason when there is no
/// relay, it does not answer, or another run holds the line.
bool HoldLine(const char* socketPath, int waitMillis, int* holder,
              std::string* error);

/// Runs the program (an exact path; arguments[0] its name) with the line
/// held and returns its exit code: its own when it ended by itself, 128
/// plus the signal's number when a signal ended it; 1 with the reason when
/// it could not be started.
int RunHolding(const char* const* arguments, std::string* error);
