// engine_run.h - running the transfer engine and taking its status.
//
// Two steps of the main sequence: EngineTail builds the engine's command
// tail from the request, RunEngine starts ./vizave.com with it and waits
// for its end. The old work files are erased before, and the transfer log
// the engine leaves is reported after, by the main sequence.
#pragma once

#include <cstdint>

#include "engine/command_tail.h"
#include "text/fixed_string.h"

/// The program started, from the current directory, as it is named.
inline constexpr char kEnginePath[] = "./vizave.com";

/// The engine's name, its first argument.
inline constexpr char kEngineName[] = "vizave.com";

/// Bytes of the memory block held for the length of the engine run. Its
/// contents are never used, and the engine's own memory is not bounded
/// here: taking the block is where a lack of memory shows, before the
/// engine starts.
inline constexpr unsigned kEngineBlockSize = 14464;

/// The command tail of `request` (command_tail.h). A tail that would pass
/// kFixedCapacity characters names another file, so it stops the program
/// on the failure path: "Engine : command tail too long", exit code 1.
CommandTail EngineTail(const EngineRequest& request);

/// Runs ./vizave.com with the arguments of `tail` and waits for its end.
/// Returns the start error or the engine's termination word (spawn.h). An
/// engine that cannot be started is told on standard error in one line,
/// "cannot start ./vizave.com: file not found" (or path not found, too
/// many open files, access denied, not enough memory, environment too big,
/// not a program, start failed); standard output stays OPUS's. A memory
/// block is held for the length of the run: when it cannot be taken the
/// program stops before the start, "Storage, Fatal error : Heap
/// overflow", exit code 1.
std::uint16_t RunEngine(const CommandTail& tail);
