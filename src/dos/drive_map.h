// drive_map.h - which POSIX directory stands for which DOS drive.
//
// OPUS runs in a DOS emulator that shows host directories as drives; the
// sysop names the same directories in ZAPTA_DRIVE_A to ZAPTA_DRIVE_Z, so
// the driver can turn OPUS's "C:\OPUS\FILES\DEMO.ZIP" into the file it
// means and write names back the way OPUS sees them. With no drive mapped
// every path is taken as it stands.
#pragma once

#include <string_view>

#include "common/drive_root.h"
#include "text/fixed_string.h"

/// The root directory of each mapped drive.
struct DriveMap {
  /// The root without a final "/": "/srv/dos/c"; empty for "/" itself.
  FixedString Roots[kDriveCount];
  bool Mapped[kDriveCount];
  bool AnyMapped;
  /// The DOS form of the directory the driver runs in, with a final "\"
  /// ("C:\OPUS\NODE1\"); empty when it lies on no mapped drive. Paths
  /// without a drive letter are taken from there (dos_path.h).
  FixedString CurrentDirectory;
};

/// A map with no drive mapped.
DriveMap EmptyDriveMap();

/// Maps drive `letter` (A to Z, either case) to `root` ("/dir" or
/// "/dir/"); RootFault::None when taken, else the map is unchanged.
RootFault MapDrive(DriveMap& map, char letter, std::string_view root);

/// The map the environment sets: each ZAPTA_DRIVE_<L> that is set and not
/// empty maps drive L. A root that is not an absolute directory ends the
/// run: "Drive : root not absolute (ZAPTA_DRIVE_C=dos/c)", or "Drive :
/// root too long (...)", exit code 1.
DriveMap ReadDriveMap();

/// The drive number (0 for A:) of a path that starts with a drive letter
/// and a colon, else -1.
int DriveOf(std::string_view path);
