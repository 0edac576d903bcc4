// stop.h - SIGINT, SIGTERM and SIGHUP turned into a request to stop.
//
// The handlers only set a flag; the pump sees it within one poll period,
// cancels the transfer, and the normal path restores the line and writes
// the log.
#pragma once

namespace vizave {

/// Installs the handlers (without SA_RESTART, so poll returns EINTR) and
/// ignores SIGPIPE, so a closed pipe is an EPIPE error instead, and
/// SIGXFSZ, so a write past the file-size limit is an EFBIG error.
void InstallStopHandlers();

/// Asks for SIGTERM when the parent ends (the driver killed, or gone),
/// so the engine stops instead of holding the line for nobody. Returns
/// false, with the stop requested, when the parent has already ended:
/// when kEngineParentIdVariable (common/engine_command.h) holds a process
/// id, either the parent is that process or that process still runs (a
/// driver that died before the request was made, even before the engine
/// began, is seen; a wrapper in between is let be); without it, the parent
/// must be the one of a moment before.
bool StopWhenParentEnds();

/// True when the parent has ended since StopWhenParentEnds, by the same
/// test (false before it was called): the driver that would read the log
/// and report the uploads to OPUS is gone.
bool ParentGone();

bool StopRequested();

}  // namespace vizave
