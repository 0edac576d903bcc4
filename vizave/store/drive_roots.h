// drive_roots.h - the DOS drives' roots, as the driver's environment names
// them.
//
// The driver maps DOS drive L: to the directory in ZAPTA_DRIVE_<L>; the
// engine inherits the variables and reads them by the same rule
// (common/drive_root.h), to know whether the upload directory is one OPUS
// sees through a drive. A root the driver would refuse stops the engine
// too.
#pragma once

#include <string>
#include <vector>

namespace vizave {

/// The roots of ZAPTA_DRIVE_A to ZAPTA_DRIVE_Z that are set and not empty,
/// each without its final '/' ("" for "/" itself). False, with `error`
/// ("drive root not absolute (ZAPTA_DRIVE_C=dos/c)"), at the first value
/// that is not a root.
bool ReadDriveRoots(std::vector<std::string>& roots, std::string& error);

/// True when the absolute directory `dir` is a root or lies under one at
/// a whole component ("/srv/c2" is not under "/srv/c").
bool LiesUnderARoot(const std::string& dir,
                    const std::vector<std::string>& roots);

}  // namespace vizave
