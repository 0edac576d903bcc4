// receive.h - one receive session, from the caller's files to log records.
//
// The session runs one protocol machine over the open line and returns one
// record per file in the order of arrival. How each outcome is decided is
// described in docs/vizave.md.
#pragma once

#include <string>
#include <vector>

#include "arguments.h"
#include "line/line.h"
#include "session.h"

namespace vizave {

/// Receives into uploadDir (absolute) through a staging directory; under
/// one of `driveRoots` (drive_roots.h) uploads get DOS names.
SessionResult RunReceive(const EngineArguments& arguments,
                         const std::string& uploadDir,
                         const std::vector<std::string>& driveRoots,
                         Line& line);

}  // namespace vizave
