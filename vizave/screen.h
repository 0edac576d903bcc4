// screen.h - the sysop's screen (the controlling terminal) and the live
// transfer display drawn on it.
//
// The display goes to the terminal the engine was started from, never to
// the line, stdout, stderr or the log. Without a terminal, or when that
// terminal is the line itself (a caller on the engine's own terminal), it
// is off. Writes never wait: a terminal that is stopped, full or gone
// loses the text, and the transfer goes on.
#pragma once

#include <cstdint>
#include <string>

#include "line.h"
#include "lrzsz_progress.h"
#include "transfer_display.h"

namespace vizave {

struct TransferDisplay {
  int Fd = -1;  ///< the terminal, non-blocking; -1 when the display is off
  DisplayState State;
};

/// Opens the controlling terminal for the display of a batch of
/// `batchFiles` files (0: not known); leaves it off when there is no
/// terminal or the terminal is the line.
void OpenTransferDisplay(const Line& line, std::size_t batchFiles,
                         TransferDisplay& display);

/// Draws what is due now (see DisplayFrame); cheap when nothing is.
void DrawTransfer(TransferDisplay& display, const ProgressTracker& tracker,
                  std::int64_t now, std::uint64_t unsent);

/// Bytes written by lrzsz that have not yet left on the line: unread in
/// its stdout pipe (`fromLrzsz`), held by the relay (`relayed`), queued
/// in the line's terminal.
std::uint64_t BytesNotOnLine(int fromLrzsz, std::uint64_t relayed,
                             const Line& line);

/// Draws the last line of every file not yet ended and closes the
/// terminal.
void CloseTransferDisplay(TransferDisplay& display,
                          const ProgressTracker& tracker);

/// True when stderr is a terminal: lrzsz's own progress text is then not
/// copied there, the display shows the transfer instead.
bool StderrIsTerminal();

}  // namespace vizave
