// serial_line.cc - the port-to-device mapping and the probe of a device.
//
// Only the platform's serial services are used: open without blocking,
// the terminal test, the output speed, close. A failure to open is no
// failure of the run: the port is then one without a UART.
#include "serial/serial_line.h"

#include <cstring>
#include <initializer_list>

#include "platform/console.h"
#include "platform/process.h"
#include "platform/serial.h"

namespace {

// True when the device `name` of a line is the console.
bool IsConsoleLine(const char* name) {
  if (std::strcmp(name, kStandardInputName) == 0) {
    return IsConsoleHandle(kStandardInputLine);
  }
  return IsConsoleDevice(name);
}

// The value of a "ZAPTA_PORT<digits>=value" entry of the environment;
// null for any other entry.
const char* PortVariableValue(const char* entry) {
  const std::size_t prefix = std::strlen(kPortVariablePrefix);
  if (std::strncmp(entry, kPortVariablePrefix, prefix) != 0) return nullptr;
  const char* p = entry + prefix;
  if (*p < '0' || *p > '9') return nullptr;
  while (*p >= '0' && *p <= '9') ++p;
  return *p == '=' ? p + 1 : nullptr;
}

}  // namespace

const char* PortDeviceName(std::uint16_t port) {
  return PortDevice(port, EnvironmentValue(PortVariableOf(port).Chars));
}

SerialLine ProbeLineDevice(const char* name) {
  const bool standardInput = std::strcmp(name, kStandardInputName) == 0;
  FileHandle handle = kStandardInputLine;
  if (!standardInput && !OpenLineDevice(name, handle)) {
    return {LineKind::NoUart, 0};
  }
  SerialLine line{LineKind::NoDivisor, 0};
  if (IsTerminal(handle)) {
    const std::uint32_t speed = TerminalOutputSpeed(handle);
    if (speed != 0) line = {LineKind::Terminal, speed};
  }
  if (!standardInput) CloseLineDevice(handle);
  return line;
}

SerialLine ProbePortLine(std::uint16_t port) {
  const char* name = PortDeviceName(port);
  if (name == nullptr) return {LineKind::NoLine, 0};
  return ProbeLineDevice(name);
}

bool SomeLineIsConsole() {
  for (const std::uint16_t port : {1, 2}) {
    if (IsConsoleLine(PortDeviceName(port))) return true;
  }
  for (int i = 0;; ++i) {
    const char* entry = EnvironmentEntry(i);
    if (entry == nullptr) return false;
    const char* value = PortVariableValue(entry);
    if (value != nullptr && value[0] != '\0' && IsConsoleLine(value)) {
      return true;
    }
  }
}
