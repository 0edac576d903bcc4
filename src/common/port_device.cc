// port_device.cc - the port-to-device rule.
#include "common/port_device.h"

namespace {

// The devices of the two ports that have one without a variable.
constexpr const char* kDefaultDevices[] = {"/dev/ttyS0", "/dev/ttyS1"};

}  // namespace

PortVariableName PortVariableOf(unsigned port) {
  PortVariableName name{};
  int length = 0;
  for (const char c : kPortVariablePrefix) {
    if (c != '\0') name.Chars[length++] = c;
  }
  char digits[10];
  int count = 0;
  do {
    digits[count++] = char('0' + port % 10);
    port /= 10;
  } while (port != 0);
  while (count > 0) name.Chars[length++] = digits[--count];
  name.Chars[length] = '\0';
  return name;
}

const char* PortDevice(unsigned port, const char* variableValue) {
  if (variableValue != nullptr && variableValue[0] != '\0') {
    return variableValue;
  }
  if (port == 1 || port == 2) return kDefaultDevices[port - 1];
  return nullptr;
}
