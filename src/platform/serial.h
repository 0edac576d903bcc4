// serial.h - line devices, as the system has them.
//
// A thin layer: a line device is opened for reading without waiting for a
// carrier and without becoming the controlling terminal, asked whether it
// is a terminal and at which output speed it is programmed, and closed.
// Nothing here ever changes a device's settings, prints or stops the program.
#pragma once

#include <cstdint>

#include "platform/files.h"

/// The standard input: the line of a BBS that hands the caller's
/// connection over as standard input and output.
inline constexpr FileHandle kStandardInputLine = 0;

/// Opens the device `name` read-only, without blocking and without making
/// it the controlling terminal; false when it is missing or cannot be
/// opened.
bool OpenLineDevice(const char* name, FileHandle& handle);

/// True when `handle` is a terminal (a serial device, a pseudo-terminal);
/// false for a file, a pipe, a socket or a handle that is not open.
bool IsTerminal(FileHandle handle);

/// The output speed the terminal `handle` is programmed at, in bits per
/// second; 0 when the terminal is hung up (speed 0), its speed is not one
/// the system names, or `handle` is no terminal.
std::uint32_t TerminalOutputSpeed(FileHandle handle);

/// Closes a handle from OpenLineDevice; a failure is of no consequence.
void CloseLineDevice(FileHandle handle);
