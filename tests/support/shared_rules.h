// shared_rules.h - tables of the rules both programs follow, for the tests
// of each.
//
// The driver's tests and the engine's run the same rows, each through its
// own program's code, so that the two cannot drift apart unseen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

/// A value of ZAPTA_DRIVE_C and what becomes of it.
struct DriveRootCase {
  std::string Value;
  bool Taken;          ///< mapped; else the program stops
  std::string Kept;    ///< the root kept, when Taken
  std::string Reason;  ///< "root not absolute" or "root too long", else ""
};

/// Taken roots, relative ones and one too long.
std::vector<DriveRootCase> DriveRootCases();

/// A directory, a root, and whether the one lies under the other.
struct UnderRootCase {
  const char* Path;
  const char* Root;  ///< as kept: without its final "/", "" for "/"
  bool Under;
};

/// Whole components, prefixes that are no component, relative paths.
std::vector<UnderRootCase> UnderRootCases();

/// A port, the value of its variable (null: not set) and its device.
struct PortDeviceCase {
  unsigned Port;
  const char* Value;
  const char* Device;  ///< null: the port has no line
};

/// Defaults, variables that override them, empty variables, other ports.
std::vector<PortDeviceCase> PortDeviceCases();

/// A send list's text and the names read from it.
struct SendListCase {
  const char* Name;
  std::string Text;
  std::vector<std::string> Names;
};

/// Line ends, empty lines, a Ctrl-Z, names kept byte for byte.
std::vector<SendListCase> SendListCases();

/// One file's outcome as the engine logs it, the line it writes, and what
/// the driver reads back from that line.
struct LogLineCase {
  char Status;
  std::uint64_t Bytes;
  std::int64_t ElapsedNanos;
  unsigned BlockBytes;
  std::string Name;        ///< the name the engine is given
  std::string Line;        ///< the whole line written, its CR LF too
  std::uint32_t Size;      ///< the size the driver reads
  std::uint32_t Rate;      ///< the line rate the driver reads
  std::uint16_t Cps;       ///< the low 16 bits of the characters per second
  std::string LoggedName;  ///< the name the driver reads, whole
};

/// Every status letter the engine writes, names with bytes that would split
/// an item, the longest name read whole, figures past 16 and 32 bits.
std::vector<LogLineCase> LogLineCases();

}  // namespace test
