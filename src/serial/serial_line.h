// serial_line.h - which device is the line of a port, and what it is.
//
// The line of port N is the device named by the environment variable
// ZAPTA_PORT<N> when it is set and not empty, else /dev/ttyS0 for port 1
// and /dev/ttyS1 for port 2; "-" names the standard input. Any other port
// has no line. A device is opened, asked for its speed and closed; its
// settings are never changed.
#pragma once

#include <cstdint>

#include "common/port_device.h"

/// What a port's line turned out to be.
enum class LineKind {
  NoLine,     ///< no device for this port: nothing was touched
  NoDivisor,  ///< not a terminal (a pipe, a socket, a file), or a
              ///< terminal without a known speed: it has no divisor
  NoUart,     ///< the device is missing or cannot be opened
  Terminal,   ///< a terminal programmed at Speed
};

/// A port's line.
struct SerialLine {
  LineKind Kind;
  std::uint32_t Speed;  ///< bits per second, for a Terminal
};

/// The device name of `port`: the variable's value, a default, or null
/// when the port has none. The text stays valid until the environment
/// changes.
const char* PortDeviceName(std::uint16_t port);

/// Opens the device `name` ("-": the standard input, which is not closed),
/// reads what it is and closes it.
SerialLine ProbeLineDevice(const char* name);

/// ProbeLineDevice of the port's device; NoLine when it has none.
SerialLine ProbePortLine(std::uint16_t port);

/// True when the line of some port is the console, the terminal the
/// banner goes to: a caller on the sysop's own terminal, as with a door
/// run on the caller's pseudo-terminal and ZAPTA_PORT1=-. The control file
/// is not read when the banner is shown, so every port counts: each one
/// the environment names (ZAPTA_PORT<n>), and ports 1 and 2 with their
/// default devices. Nothing is opened.
bool SomeLineIsConsole();
