// drive_root.h - the roots of the DOS drives and what lies under them.
//
// The sysop maps DOS drive L: to a host directory with the environment
// variable ZAPTA_DRIVE_<L>. Both programs read those roots by one rule: a
// set, non-empty value must be an absolute directory ("/srv/dos/c" or
// "/srv/dos/c/"), kept without its final "/" ("" for "/" itself), and short
// enough to leave a translated path whole; any other value stops the
// program that reads it. Nothing here reads the environment.
#pragma once

#include <string_view>

/// The drives A: to Z:.
inline constexpr int kDriveCount = 26;

/// The prefix of the variables that map the drives ("ZAPTA_DRIVE_C").
inline constexpr char kDriveVariablePrefix[] = "ZAPTA_DRIVE_";

/// The longest root kept: it leaves room for "/" and one character of a
/// component after it within the driver's 180-character paths.
inline constexpr int kLongestDriveRoot = 178;

/// Why a drive's root was refused.
enum class RootFault {
  None,
  NotAbsolute,  ///< it does not start with "/"
  TooLong,      ///< it would not leave a translated path whole
};

/// The name of a drive's variable: the prefix, a letter and a NUL.
struct DriveVariableName {
  char Chars[sizeof kDriveVariablePrefix + 1];
};

/// The variable of drive `drive` (0 for A:): "ZAPTA_DRIVE_A".
DriveVariableName DriveVariableOf(int drive);

/// Takes the value of a drive's variable: RootFault::None with `root` the
/// directory without its final "/", else the fault and `root` unchanged.
RootFault ParseDriveRoot(std::string_view value, std::string_view& root);

/// The reason the failure message gives for `fault`: "root not absolute",
/// "root too long"; empty for RootFault::None.
std::string_view RootFaultText(RootFault fault);

/// True when `path` is `root` (a root as ParseDriveRoot keeps it) or lies
/// under it at a whole component ("/srv/c/x" is under "/srv/c", "/srv/c2"
/// is not); every absolute path lies under "" (the root "/").
bool IsUnderRoot(std::string_view path, std::string_view root);
