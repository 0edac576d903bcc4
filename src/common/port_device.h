// port_device.h - which device is the line of a port.
//
// Both programs name a port's line the same way: the device in the
// environment variable ZAPTA_PORT<N> when it is set and not empty, else
// /dev/ttyS0 for port 1 and /dev/ttyS1 for port 2; "-" stands for the
// standard input (and output). Any other port has no line. Nothing here
// reads the environment: the caller hands the variable's value in.
#pragma once

/// The prefix of the environment variable that names a port's device.
inline constexpr char kPortVariablePrefix[] = "ZAPTA_PORT";

/// The device name that stands for the standard input.
inline constexpr char kStandardInputName[] = "-";

/// The name of a port's variable: the prefix and up to ten digits.
struct PortVariableName {
  char Chars[sizeof kPortVariablePrefix + 10];
};

/// The variable that names the device of `port` ("ZAPTA_PORT2").
PortVariableName PortVariableOf(unsigned port);

/// The device of `port`, given the value of its variable (null when it is
/// not set): that value when not empty, else the port's default device;
/// null when the port has none. The text is `variableValue` or lives as
/// long as the program.
const char* PortDevice(unsigned port, const char* variableValue);
