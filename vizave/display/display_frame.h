// display_frame.h - what to write to the sysop's terminal, and when.
//
// Pure: the screen (screen.h) asks whether a frame is due, reads the
// terminal's width, and writes what DisplayFrame returns. One line shows
// the file in flight and is redrawn in place ("\r" + line + erase to the
// end of the row), at most every kRedrawMillis and only when its text or
// the width changed. Each file leaves a last line that stays ("\r\n"
// after it), in the batch's order; a file cut short waits for the
// session's end, which gives the reason. After the session's end come the
// last lines of every file not yet shown and the summary, once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "display/transfer_view.h"

namespace vizave::display {

/// The in-place line is redrawn at most this often (four times a second).
constexpr std::int64_t kRedrawMillis = 250;

/// What is on the screen already.
struct DisplayState {
  std::size_t Settled = 0;   ///< files whose last line is out
  bool Summed = false;       ///< the summary is out
  bool Drawn = false;        ///< the in-place line has been drawn once
  std::int64_t DrawnAt = 0;  ///< when it was last drawn
  std::string Shown;         ///< what it shows (empty: nothing)
  int ShownWidth = 0;        ///< at which width
};

/// True when DisplayFrame would write something at `nowMillis` (given an
/// unchanged width): a last line, the summary, or a redraw whose time has
/// come. Cheap; lets the screen read its width only when it draws.
bool FrameDue(const DisplayState& state, const TransferView& view,
              std::int64_t nowMillis);

/// The bytes to write now on a screen `width` columns wide; empty when
/// nothing is due.
std::string DisplayFrame(DisplayState& state, const TransferView& view,
                         int width, std::int64_t nowMillis);

/// True when file `index` can have its last line now: it ended (a file
/// cut short waits for the session's end, which gives the reason), or a
/// later one began while it was never offered. False for a file the view
/// no longer holds.
bool Settles(const TransferView& view, std::size_t index);

/// Forgets the files whose last line is out (`state`: the screen's), or,
/// with no screen (null), those whose line would be out: the view keeps
/// only counts of them.
void ForgetShown(TransferView& view, const DisplayState* state);

/// A notice line that stays, above the in-place line (which is drawn again
/// by the next frame).
std::string NoticeFrame(DisplayState& state, const std::string& text,
                        int width);

}  // namespace vizave::display
