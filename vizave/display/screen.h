// screen.h - the sysop's screen: the controlling terminal, where the
// transfer display is drawn.
//
// The display goes to the terminal the engine was started from, never to
// the line, stdout, stderr or the log. Without a terminal, or when that
// terminal is the line itself (a caller on the engine's own terminal), it
// is off and every call here does nothing. Writes never wait: a terminal
// that is stopped or full keeps a little text for the next draw and loses
// the rest, one that is gone turns the display off; the transfer goes on.
// The width is asked for before each draw, so a resized window is
// followed. Of the display, only this file makes system calls.
#pragma once

#include <cstdint>
#include <string>

#include "display/display_frame.h"
#include "display/transfer_view.h"
#include "line/line.h"

namespace vizave::display {

/// The columns of the terminal `fd`, or 0 when it does not say.
int TerminalColumns(int fd);

/// Text kept for a terminal that took only part of a frame, at most.
constexpr std::size_t kPendingBytes = 4096;

/// The display's terminal and what it shows.
struct Screen {
  int Fd = -1;     ///< the terminal, non-blocking; -1 when the display is off
  int Width = 80;  ///< the columns, as last read
  DisplayState State;   ///< what it shows
  std::string Pending;  ///< written next, before anything else
  /// Reads the width before each draw; a test puts its own here.
  int (*Columns)(int fd) = TerminalColumns;
};

/// Opens the controlling terminal for the display; leaves the screen off
/// when there is none or it is the line. `line` is only compared with it.
void OpenScreen(const Line& line, Screen& screen);

/// Draws what is due at `nowMillis` (see DisplayFrame); cheap when nothing
/// is, so the pump may call it on every wake-up.
void DrawScreen(Screen& screen, const TransferView& view,
                std::int64_t nowMillis);

/// A notice for the sysop, on a line of its own that stays.
void ShowNotice(Screen& screen, const std::string& text);

/// Draws what is left (every file's last line and the summary; a view
/// that was not ended is taken as ended now, for no reason) and closes
/// the terminal.
void CloseScreen(Screen& screen, const TransferView& view,
                 std::int64_t nowMillis);

}  // namespace vizave::display
