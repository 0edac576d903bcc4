// stop.h - SIGINT, SIGTERM and SIGHUP turned into a request to stop.
//
// The handlers only set a flag; the relay sees it within one poll period,
// ends lrzsz, and the normal path restores the line and writes the log.
#pragma once

namespace vizave {

/// Installs the handlers (without SA_RESTART, so poll returns EINTR) and
/// ignores SIGPIPE, so a closed pipe is an EPIPE error instead.
void InstallStopHandlers();

/// Asks for SIGTERM when the parent ends (the driver killed, or gone),
/// so the engine stops instead of holding the line for nobody.
void StopWhenParentEnds();

bool StopRequested();

}  // namespace vizave
