// line_rate_test.cc - the line rate measured from real lines: pseudo-
// terminals at set speeds, a missing device, a pipe and a FIFO, the
// standard input, and ports that have no line.
#include "serial/line_rate.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "capture.h"
#include "serial/serial_line.h"
#include "shared_rules.h"

namespace {

// The rate a test's control file gives, so a kept rate shows.
constexpr std::uint32_t kFileRate = 0x960;

// A pseudo-terminal whose slave side is programmed at a speed; both sides
// stay open while it lives, so the speed stays set.
struct PseudoTerminal {
  int Master = -1;
  int Slave = -1;
  std::string SlaveName;

  bool Open(speed_t speed) {
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) {
      return false;
    }
    SlaveName = ptsname(Master);
    Slave = open(SlaveName.c_str(), O_RDWR | O_NOCTTY);
    if (Slave < 0) return false;
    struct termios settings;
    if (tcgetattr(Slave, &settings) != 0) return false;
    cfsetospeed(&settings, speed);
    cfsetispeed(&settings, speed);
    return tcsetattr(Slave, TCSANOW, &settings) == 0;
  }
  ~PseudoTerminal() {
    if (Slave >= 0) close(Slave);
    if (Master >= 0) close(Master);
  }
};

// Keeps the port variables of the tests and puts them back at the end.
class LineRateTest : public ::testing::Test {
 protected:
  static constexpr const char* kNames[] = {"ZAPTA_PORT1", "ZAPTA_PORT2",
                                           "ZAPTA_PORT3"};
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      const char* value = std::getenv(kNames[i]);
      saved_[i] = value != nullptr;
      if (value != nullptr) values_[i] = value;
      unsetenv(kNames[i]);
    }
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) {
      if (saved_[i]) {
        setenv(kNames[i], values_[i].c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  static std::uint32_t Measure(std::uint16_t port) {
    return MeasuredLineRate(port, kFileRate);
  }

  bool saved_[3] = {};
  std::string values_[3];
};

TEST_F(LineRateTest, PseudoTerminalAtItsSpeed) {
  struct Row {
    speed_t Constant;
    std::uint32_t Rate;
  };
  const Row rows[] = {
      {B300, 300}, {B2400, 2400}, {B115200, 115200}, {B230400, 230400}};
  for (const Row& row : rows) {
    PseudoTerminal pty;
    if (!pty.Open(row.Constant)) {
      GTEST_SKIP() << "SKIP PseudoTerminalAtItsSpeed: no pseudo-terminal";
    }
    setenv("ZAPTA_PORT1", pty.SlaveName.c_str(), 1);
    EXPECT_EQ(row.Rate, Measure(1)) << row.Rate;
    // The device is only read: its speed is what it was.
    struct termios after;
    ASSERT_EQ(0, tcgetattr(pty.Slave, &after));
    EXPECT_EQ(row.Constant, cfgetospeed(&after));
  }
}

TEST_F(LineRateTest, PortTwoAndPortsWithTheirOwnVariable) {
  PseudoTerminal pty;
  if (!pty.Open(B9600)) GTEST_SKIP() << "SKIP: no pseudo-terminal";
  setenv("ZAPTA_PORT2", pty.SlaveName.c_str(), 1);
  EXPECT_EQ(9600u, Measure(2));
  setenv("ZAPTA_PORT3", pty.SlaveName.c_str(), 1);
  EXPECT_EQ(9600u, Measure(3));
}

TEST_F(LineRateTest, HungUpTerminalKeepsTheFileRate) {
  PseudoTerminal pty;
  if (!pty.Open(B0)) GTEST_SKIP() << "SKIP: no pseudo-terminal";
  setenv("ZAPTA_PORT1", pty.SlaveName.c_str(), 1);
  EXPECT_EQ(kFileRate, Measure(1));
}

TEST_F(LineRateTest, MissingDeviceIsAPortWithoutUart) {
  setenv("ZAPTA_PORT1", "/nonexistent/ttyS9", 1);
  EXPECT_EQ(1u, Measure(1));
}

TEST_F(LineRateTest, LinesWithoutDivisorKeepTheFileRate) {
  test::ScopedTempDir dir;
  ASSERT_EQ(0, mkfifo("fifo", 0600));
  test::WriteFileBytes("plain", "x");
  for (const char* name : {"fifo", "plain", "/dev/null", "."}) {
    setenv("ZAPTA_PORT1", name, 1);
    EXPECT_EQ(kFileRate, Measure(1)) << name;
  }
}

TEST_F(LineRateTest, StandardInputIsTheLineOfDash) {
  const int saved = dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  setenv("ZAPTA_PORT1", "-", 1);

  int pipeEnds[2];
  ASSERT_EQ(0, pipe(pipeEnds));
  dup2(pipeEnds[0], STDIN_FILENO);
  EXPECT_EQ(kFileRate, Measure(1));
  close(pipeEnds[0]);
  close(pipeEnds[1]);

  PseudoTerminal pty;
  if (pty.Open(B2400)) {
    dup2(pty.Slave, STDIN_FILENO);
    EXPECT_EQ(2400u, Measure(1));
    // The standard input is still open after the measurement.
    EXPECT_EQ(1, isatty(STDIN_FILENO));
  }
  dup2(saved, STDIN_FILENO);
  close(saved);
}

// The port rule's table, as the driver reads the environment.
TEST_F(LineRateTest, PortDeviceNames) {
  for (const test::PortDeviceCase& c : test::PortDeviceCases()) {
    const std::string variable = "ZAPTA_PORT" + std::to_string(c.Port);
    if (c.Value == nullptr) {
      unsetenv(variable.c_str());
    } else {
      setenv(variable.c_str(), c.Value, 1);
    }
    const char* device = PortDeviceName(std::uint16_t(c.Port));
    if (c.Device == nullptr) {
      EXPECT_EQ(nullptr, device) << variable;
    } else {
      EXPECT_STREQ(c.Device, device) << variable;
    }
    unsetenv(variable.c_str());
  }
  EXPECT_EQ(nullptr, PortDeviceName(0));
}

TEST_F(LineRateTest, PortWithoutLineTouchesNothing) {
  EXPECT_EQ(LineKind::NoLine, ProbePortLine(3).Kind);
  EXPECT_EQ(kFileRate, Measure(3));
  EXPECT_EQ(kFileRate, Measure(0));
}

}  // namespace
