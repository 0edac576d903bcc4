// line_rate.h - the rate the serial port is programmed at.
//
// The rate is read from the divisor latch of the port's UART: the LCR is
// saved, DLAB set, DLL and DLM read, and the saved LCR written back. The
// UART is a back end of serial/uart.h chosen by the port's line
// (serial/serial_line.h). Nothing is reported; nothing fails.
#pragma once

#include <cstdint>

#include "serial/uart.h"

/// The rate a divisor of 0 gives: the all-ones quotient of the failed
/// 16-bit division.
inline constexpr std::uint32_t kZeroDivisorRate = 65535;

/// Reads the divisor latch of `uart` and returns Clock / (16 x divisor),
/// kept whole (above 65535 too); kZeroDivisorRate for a divisor of 0. The
/// LCR holds what it held before when this returns.
std::uint32_t ReadDivisorRate(Uart& uart);

/// The rate the line of `port` runs at. A port without a line, or a line
/// without a divisor (not a terminal), gives `fileRate`, the control
/// file's rate; a missing device reads as no UART (rate 1).
std::uint32_t MeasuredLineRate(std::uint16_t port, std::uint32_t fileRate);
