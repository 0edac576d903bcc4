// dos_path.h - DOS paths turned into POSIX paths and POSIX names into DOS
// form, through the drive map.
//
// In: "C:\OPUS\FILES\DEMO.ZIP" with C: at /srv/c is /srv/c/ plus each
// component found case-blind in its directory, the way DOS finds it: the
// exact name when there is one, else the first name in byte order that
// differs only in letter case; a component that does not exist is kept as
// written. Out: /srv/c/opus/files/demo.zip is "C:\OPUS\FILES\DEMO.ZIP".
#pragma once

#include <string_view>

#include "dos/drive_map.h"
#include "text/fixed_string.h"

/// What became of a path on its way in.
enum class DosPathOutcome {
  NotDosPath,      ///< no drive letter, or no drive mapped: taken as it is
  Translated,      ///< `posix` holds the POSIX path
  OutsideDrive,    ///< a ".." would climb above the drive's root
  DriveNotMapped,  ///< a drive letter whose drive is not mapped
  TooLong,         ///< the POSIX path would not fit a FixedString whole
};

/// Translates `path` when some drive is mapped and it starts with a drive
/// letter and a colon. "\" and "/" both separate components; empty and
/// "." components are passed over; ".." goes up one. A final separator is
/// kept. Looks the components up on disk; a directory that cannot be read
/// counts as holding no match. A path without a drive letter is taken as
/// DOS takes it, from map.CurrentDirectory: "\OPUS\X.ZIP" on its drive,
/// "FILES\X.ZIP" inside it. The empty path and a path starting with "/"
/// are no DOS paths; without a current DOS directory neither is a
/// relative path without a "\", and one with a "\" is DriveNotMapped.
DosPathOutcome TranslateDosPath(const DriveMap& map, std::string_view path,
                                FixedString& posix);

/// Sets map.CurrentDirectory to the DOS form of `posixDirectory`, the
/// directory the driver runs in; empty when that lies under no mapped root
/// or its DOS form would not be held whole.
void SetDosCurrentDirectory(DriveMap& map, std::string_view posixDirectory);

/// The most names FindInCurrentDirectory takes at once.
inline constexpr int kMostNamesFoundAtOnce = 8;

/// When some drive is mapped, replaces each of the `count` file names in
/// `names` by the name the current directory holds for it, found the way
/// DOS finds it: the exact name when there is one, else the first name in
/// byte order that differs only in letter case. A name with no match, and
/// every name when no drive is mapped, stays as it is; a directory that
/// cannot be read matches nothing. One listing serves all the names.
void FindInCurrentDirectory(const DriveMap& map, FixedString* names, int count);

/// What became of a name on its way out.
enum class DosFormOutcome {
  NotUnderRoot,  ///< under no mapped root: written as it is
  Converted,     ///< `dos` holds the DOS form
  TooLong,       ///< the DOS form would not fit a FixedString whole
};

/// The DOS form of the absolute name `posix` when it lies under a mapped
/// root (the deepest one when roots nest): the drive letter, ":", then
/// the rest with "\" for "/", upper-cased; the root itself is "C:\".
DosFormOutcome DosFormOf(const DriveMap& map, std::string_view posix,
                         FixedString& dos);
