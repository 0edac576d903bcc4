// uart.h - the 8250 register interface the line rate is read through.
//
// A Uart is one of three back ends behind the same two operations: a
// simulated 8250 (a register file with the divisor latch behind DLAB), a
// serial device seen as such an 8250 loaded from the device's speed, and
// no UART at all, whose every register reads as all ones. Register writes
// change the model only; no device is ever reconfigured.
#pragma once

#include <cstdint>

/// Register offsets from a UART's base.
inline constexpr int kDivisorLatchLow = 0;   ///< DLL while DLAB is set
inline constexpr int kDivisorLatchHigh = 1;  ///< DLM while DLAB is set
inline constexpr int kLineControl = 3;       ///< LCR

/// The divisor latch access bit of the LCR.
inline constexpr std::uint8_t kDivisorLatchAccess = 0x80;

/// The input clock of a PC's UART; divided by 16 and the divisor it gives
/// the line rate.
inline constexpr std::uint32_t kStandardUartClock = 1843200;

/// The fastest rate the standard clock gives (divisor 1).
inline constexpr std::uint32_t kStandardTopRate = kStandardUartClock / 16;

/// Which back end answers a Uart's registers.
enum class UartKind {
  Simulated8250,  ///< the register file alone
  SerialDevice,   ///< the register file, loaded from a terminal's speed
  NoUart,         ///< nothing on the bus: reads give 0xFF, writes vanish
};

/// One UART's registers.
struct Uart {
  UartKind Kind;
  std::uint32_t Clock;      ///< input clock in Hz
  std::uint8_t Plain[8];    ///< the registers at offsets 0-7 with DLAB clear
  std::uint8_t Divisor[2];  ///< DLL and DLM, at offsets 0 and 1 under DLAB
};

/// A simulated 8250 on the standard clock holding `lineControl` in its LCR
/// and `divisor` in its latch. The other registers hold values that no
/// divisor test uses (0xA5 in the receive buffer, 0x5A in the interrupt
/// enable register), so a divisor read without DLAB shows.
Uart Simulated8250(std::uint8_t lineControl, std::uint16_t divisor);

/// A serial device programmed at `speed` bits per second (not 0), seen as
/// an 8250 with 8 data bits, no parity, one stop bit: up to 115200 its
/// latch holds 115200 / speed on the standard clock; above it the clock is
/// 16 times the speed and the latch holds 1, so the speed is kept whole.
Uart SerialDeviceUart(std::uint32_t speed);

/// A port without a UART.
Uart AbsentUart();

/// The byte at `offset` (0-7; DLL and DLM at 0 and 1 while DLAB is set).
/// Another offset, like every register of NoUart, reads as 0xFF.
std::uint8_t ReadRegister(const Uart& uart, int offset);

/// Stores `value` at `offset` of the model; NoUart and offsets beyond 7
/// ignore it.
void WriteRegister(Uart& uart, int offset, std::uint8_t value);
