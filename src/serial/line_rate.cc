// line_rate.cc - the line rate from the divisor latch of the port's UART.
//
// The register sequence is the one a PC program uses on a live 8250: save
// the LCR, set DLAB, read DLL then DLM, put the saved LCR back, so the
// UART is left as it was found.
#include "serial/line_rate.h"

#include "serial/serial_line.h"

std::uint32_t ReadDivisorRate(Uart& uart) {
  const std::uint8_t saved = ReadRegister(uart, kLineControl);
  // A saved LCR with DLAB already set is written back unchanged.
  WriteRegister(uart, kLineControl, saved | kDivisorLatchAccess);
  const std::uint8_t low = ReadRegister(uart, kDivisorLatchLow);
  const std::uint8_t high = ReadRegister(uart, kDivisorLatchHigh);
  const std::uint32_t divisor = std::uint32_t(high) * 256 + low;
  const std::uint32_t rate =
      divisor == 0 ? kZeroDivisorRate : uart.Clock / (divisor * 16);
  WriteRegister(uart, kLineControl, saved);
  return rate;
}

std::uint32_t MeasuredLineRate(std::uint16_t port, std::uint32_t fileRate) {
  const SerialLine line = ProbePortLine(port);
  if (line.Kind == LineKind::NoLine || line.Kind == LineKind::NoDivisor) {
    return fileRate;
  }
  Uart uart = line.Kind == LineKind::Terminal ? SerialDeviceUart(line.Speed)
                                              : AbsentUart();
  return ReadDivisorRate(uart);
}
