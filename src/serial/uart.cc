// uart.cc - the register file of a simulated 8250 and its two relatives.
//
// The model keeps the LCR's DLAB bit in force: offsets 0 and 1 reach the
// divisor latch while it is set and the receive buffer and interrupt
// enable register while it is clear. Nothing here touches a device.
#include "serial/uart.h"

namespace {

constexpr int kRegisterCount = 8;
constexpr std::uint8_t kAllOnes = 0xFF;
// Eight data bits, no parity, one stop bit: the usual line format.
constexpr std::uint8_t kEightNoneOne = 0x03;

bool InLatch(const Uart& uart, int offset) {
  return offset <= kDivisorLatchHigh &&
         (uart.Plain[kLineControl] & kDivisorLatchAccess) != 0;
}

Uart Model(UartKind kind, std::uint32_t clock, std::uint8_t lineControl,
           std::uint16_t divisor) {
  Uart uart{};
  uart.Kind = kind;
  uart.Clock = clock;
  uart.Plain[0] = 0xA5;
  uart.Plain[1] = 0x5A;
  uart.Plain[kLineControl] = lineControl;
  uart.Divisor[0] = std::uint8_t(divisor & 0xFF);
  uart.Divisor[1] = std::uint8_t(divisor >> 8);
  return uart;
}

}  // namespace

Uart Simulated8250(std::uint8_t lineControl, std::uint16_t divisor) {
  return Model(UartKind::Simulated8250, kStandardUartClock, lineControl,
               divisor);
}

Uart SerialDeviceUart(std::uint32_t speed) {
  if (speed > kStandardTopRate) {
    return Model(UartKind::SerialDevice, speed * 16, kEightNoneOne, 1);
  }
  const std::uint32_t divisor = speed == 0 ? 0 : kStandardTopRate / speed;
  return Model(UartKind::SerialDevice, kStandardUartClock, kEightNoneOne,
               std::uint16_t(divisor));
}

Uart AbsentUart() {
  Uart uart{};
  uart.Kind = UartKind::NoUart;
  uart.Clock = kStandardUartClock;
  return uart;
}

std::uint8_t ReadRegister(const Uart& uart, int offset) {
  if (uart.Kind == UartKind::NoUart || offset < 0 || offset >= kRegisterCount) {
    return kAllOnes;
  }
  return InLatch(uart, offset) ? uart.Divisor[offset] : uart.Plain[offset];
}

void WriteRegister(Uart& uart, int offset, std::uint8_t value) {
  if (uart.Kind == UartKind::NoUart || offset < 0 || offset >= kRegisterCount) {
    return;
  }
  if (InLatch(uart, offset)) {
    uart.Divisor[offset] = value;
  } else {
    uart.Plain[offset] = value;
  }
}
