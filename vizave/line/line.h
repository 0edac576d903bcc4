// line.h - the serial line (or the engine's own stdin/stdout) for a transfer.
//
// OpenLine takes the line over: raw mode at its own speed, HUPCL cleared,
// non-blocking. RestoreLine gives every setting back and is safe to call
// more than once and on every path out. The engine never hangs up.
#pragma once

#include <string>

#include "system.h"

namespace vizave {

struct Line {
  std::string Device;  ///< as opened, or "-" for stdin/stdout
  int ReadFd = -1;
  int WriteFd = -1;
  bool Owned = false;  ///< opened here, so closed by RestoreLine
  bool IsTerminal = false;
  bool HaveSaved = false;
  struct termios Saved = {};
  int SavedReadFlags = -1;
  int SavedWriteFlags = -1;
};

/// Opens port N's line, the device common/port_device.h names for it ("-":
/// stdin/stdout); false with `error` when it cannot be had.
bool OpenLine(int port, Line& line, std::string& error);

enum class Carrier { Present, Lost, Unknown };

/// The carrier-detect signal, Unknown where the line has none (pipes,
/// sockets, pseudo-terminals).
Carrier ReadCarrier(const Line& line);

/// Waits, at most `millis`, until what was written has left the line.
void DrainLine(const Line& line, int millis);

/// True when our stderr is the line itself (port "-" with stderr on the
/// same file as stdout): then nothing may be written there while the
/// transfer runs.
bool StderrIsLine(const Line& line);

/// Puts back the saved terminal settings and file flags; closes an owned
/// device. Idempotent.
void RestoreLine(Line& line);

}  // namespace vizave
