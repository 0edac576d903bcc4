// port_device_test.cc - the port-to-device rule, by the table the driver's
// line tests run through the environment too.
#include "common/port_device.h"

#include <gtest/gtest.h>

#include "shared_rules.h"

namespace {

TEST(PortDeviceTest, TheSharedTableOfPorts) {
  for (const test::PortDeviceCase& c : test::PortDeviceCases()) {
    const char* device = PortDevice(c.Port, c.Value);
    if (c.Device == nullptr) {
      EXPECT_EQ(device, nullptr) << c.Port;
    } else {
      EXPECT_STREQ(device, c.Device) << c.Port;
    }
  }
}

TEST(PortDeviceTest, TheVariableOfEachPort) {
  EXPECT_STREQ(PortVariableOf(0).Chars, "ZAPTA_PORT0");
  EXPECT_STREQ(PortVariableOf(1).Chars, "ZAPTA_PORT1");
  EXPECT_STREQ(PortVariableOf(255).Chars, "ZAPTA_PORT255");
  EXPECT_STREQ(PortVariableOf(4294967295U).Chars, "ZAPTA_PORT4294967295");
}

}  // namespace
