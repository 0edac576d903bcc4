// receive.h - one receive session, from the caller's files to log records.
//
// The session runs one protocol machine over the open line; each file's
// record goes to the log as the file ends, in the order of arrival. How
// each outcome is decided is described in docs/vizave.md.
#pragma once

#include "line/line.h"
#include "session.h"

namespace vizave {

/// Receives into options.Store.UploadDir (absolute) through a staging
/// directory, kept by options.Store's rules.
SessionResult RunReceive(const SessionOptions& options, Line& line);

}  // namespace vizave
