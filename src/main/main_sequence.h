// main_sequence.h - the program's run, from the command line to the exit code.
#pragma once

#include <cstdint>

#include "main/task.h"
#include "variants/variant.h"

/// The exit code of a run that ended with `status`: its low 8 bits, except
/// that a failed run (status not 0) never exits 0 and exits 1 instead.
int ExitCodeOf(std::uint16_t status);

/// Runs every step once, in order, and returns the exit code. A failure
/// on the way ends the process from where it happens (failure.h).
int RunMainSequence(const Variant& variant, const CommandLine& line);
