// console.h - the user's screen, the controlling terminal.
//
// The banner goes to the terminal the program was started from, never to
// standard output or standard error, so it stays on the screen when those
// are redirected. Without a terminal there is no console and nothing is
// shown.
#pragma once

#include "platform/files.h"

/// Opens the controlling terminal for writing; false when there is none.
bool OpenConsole(FileHandle& handle);

/// True when `handle` is the controlling terminal (the terminal of this
/// process's session).
bool IsConsoleHandle(FileHandle handle);

/// True when the device at `path` is the controlling terminal. Nothing is
/// opened: the device's number is compared with that of a standard handle
/// that is the controlling terminal, so a terminal that none of them is
/// goes unnoticed.
bool IsConsoleDevice(const char* path);

/// The bytes that blank the screen in bright white on black and put the
/// cursor in the top-left corner.
inline constexpr char kClearScreenSequence[] = "\033[0;1;37;40m\033[2J\033[H";
