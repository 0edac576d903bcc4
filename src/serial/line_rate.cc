// line_rate.cc - the line rate from the divisor latch of the port's UART.
//
// The register sequence is the one a PC program uses on a live 8250: save
// the LCR, set DLAB, read DLL then DLM, put the saved LCR back, so the
// UART is left as it was found.
#include "serial/line_rate.h"

#include "serial/serial_line.h"

std::uint32_t ReadDivisorRate(Uart& uart) {
  const std::uint8_t saved = ReadRegister(uart, LineControl);
  // A saved LCR with DLAB already set is written back unchanged.
  WriteRegister(uart, LineControl, saved | DivisorLatchAccess);
  const std::uint8_t low = ReadRegister(uart, DivisorLatchLow);
  const std::uint8_t high = ReadRegister(uart, DivisorLatchHigh);
  const std::uint32_t divisor = std::uint32_t(high) * 256 + low;
  const std::uint32_t rate =
      divisor == 0 ? ZeroDivisorRate : uart.Clock / (divisor * 16);
  WriteRegister(uart, LineControl, saved);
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
