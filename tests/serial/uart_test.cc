// uart_test.cc - the divisor-latch read over the simulated 8250, a serial
// device's model and a port without a UART.
#include "serial/uart.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "serial/line_rate.h"

namespace {

// Exercises ReadDivisorRate and the register access beneath it on three models: a simulated 8250,
// an absent UART and a serial device of a given speed. Reading the rate means setting the top bit
// of the line control register, reading the two latch bytes and putting the register back. The
// tests therefore check the state left behind as well as the rate.
TEST(UartTest, DivisorRateOfTheSimulated8250) {
  struct Row {
    std::uint8_t LineControl;
    std::uint16_t Divisor;
    std::uint32_t Rate;
  };
  // The rate is 115200 divided by the divisor, fraction dropped: 192 gives 600, and 0xFFFF gives
  // 1. Zero cannot divide and has its own result.
  const Row rows[] = {
      {0x03, 192, 600},
      {0x03, 384, 300},  // DLM 1, DLL 0x80
      {0x03, 12, 9600},
      {0x03, 1, 115200},  // above 16 bits, kept
                          // whole
      {0x03, 0, kZeroDivisorRate},
      {0x03, 0xFFFF, 1},
      {0x00, 48, 2400},
      {0x7F, 48, 2400},
      {0x80, 192, 600},  // DLAB already set
      {0x83, 384, 300},
      {0xFF, 1, 115200},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "LCR " << int(row.LineControl)
                                    << " divisor " << row.Divisor);
    Uart uart = Simulated8250(row.LineControl, row.Divisor);
    EXPECT_EQ(row.Rate, ReadDivisorRate(uart));
    // The saved LCR is back, with the DLAB state it had.
    EXPECT_EQ(row.LineControl, uart.Plain[kLineControl]);
    EXPECT_EQ(row.Divisor, uart.Divisor[0] + 256 * uart.Divisor[1]);
    // The registers the latch shares offsets with are untouched.
    EXPECT_EQ(0xA5, uart.Plain[0]);
    EXPECT_EQ(0x5A, uart.Plain[1]);
  }
}

TEST(UartTest, LatchIsReachedOnlyUnderDivisorLatchAccess) {
  // 0x0180 is split into a high byte of 0x01 and a low byte of 0x80.
  Uart uart = Simulated8250(0x03, 0x0180);
  EXPECT_EQ(0xA5, ReadRegister(uart, kDivisorLatchLow));
  EXPECT_EQ(0x5A, ReadRegister(uart, kDivisorLatchHigh));
  WriteRegister(uart, kLineControl, 0x83);
  EXPECT_EQ(0x80, ReadRegister(uart, kDivisorLatchLow));
  EXPECT_EQ(0x01, ReadRegister(uart, kDivisorLatchHigh));
  // With 0x80 set in line control this write lands in the latch; the plain register at the same
  // offset keeps its 0xA5.
  WriteRegister(uart, kDivisorLatchLow, 0x0C);
  WriteRegister(uart, kLineControl, 0x03);
  EXPECT_EQ(0xA5, ReadRegister(uart, kDivisorLatchLow));
  EXPECT_EQ(0x0C, uart.Divisor[0]);
  // Offset 8 lies past the eight registers and reads as all ones.
  EXPECT_EQ(0xFF, ReadRegister(uart, 8));
}

TEST(UartTest, NoUartReadsAllOnes) {
  Uart uart = AbsentUart();
  // The write must leave no trace, as the reads below show.
  WriteRegister(uart, kLineControl, 0x03);
  for (int offset = 0; offset < 8; ++offset) {
    EXPECT_EQ(0xFF, ReadRegister(uart, offset)) << offset;
  }
  // Two latch bytes of 0xFF make 65535, and 115200 / 65535 is 1.
  EXPECT_EQ(1u, ReadDivisorRate(uart));
}

TEST(UartTest, SerialDeviceModelGivesItsSpeed) {
  // Speeds above 115200 cannot come from dividing 115200 by a whole divisor, yet must be returned
  // exactly.
  const std::uint32_t speeds[] = {50,     110,    134,    300,    2400,
                                  9600,   38400,  115200, 230400, 460800,
                                  500000, 921600, 4000000};
  for (std::uint32_t speed : speeds) {
    Uart uart = SerialDeviceUart(speed);
    EXPECT_EQ(speed, ReadDivisorRate(uart)) << speed;
    EXPECT_EQ(0x03, uart.Plain[kLineControl]) << speed;
  }
  Uart slow = SerialDeviceUart(2400);
  EXPECT_EQ(48, slow.Divisor[0] + 256 * slow.Divisor[1]);
}

}  // namespace
