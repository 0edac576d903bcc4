// process.h - the program's own process: ending it, keyboard breaks,
// memory and the environment.
#pragma once

/// Ends the process at once with `code`; nothing is flushed or cleaned up.
/// With a hook set, the hook is called first: a fuzz target jumps from it
/// back into its own frame; a hook that returns lets the process end.
[[noreturn]] void EndProcess(int code);

/// What EndProcess calls before ending the process, for test programs that
/// must outlive the failure path; null (the start) puts the plain end back.
void SetEndProcessHookForTesting(void (*hook)(int code));

/// From now on a keyboard break (Ctrl-C, Ctrl-\) writes the break report
/// "Run Time Error [<location>] User Break " on standard error and ends the
/// process with exit code 1. `location` must stay valid for the whole run.
/// A break signal that the process was started with ignored (a background
/// job's) is left ignored.
void InstallBreakHandler();

/// From now on a write into a pipe that has no reader fails (EPIPE) instead
/// of ending the process by SIGPIPE, so a failure message lost that way
/// still ends the run with exit code 1. A child program gets the default
/// handling back (spawn.h).
void IgnoreBrokenPipes();

/// Sets the location the break report names (a short text that lives as
/// long as the program, such as "step 07").
void SetBreakLocation(const char* location);

/// Takes a block of `size` bytes from the heap; null when memory is short.
void* AllocateBlock(unsigned size);

/// Gives a block from AllocateBlock back.
void FreeBlock(void* block);

/// The value of the environment variable `name`; null when it is not set.
const char* EnvironmentValue(const char* name);

/// Entry `index` of the environment ("NAME=value"), counting from 0; null
/// for the one past the last. A caller walks the entries from 0 and stops
/// at the first null, never asking beyond it.
const char* EnvironmentEntry(int index);
