// transfer_display.h - the text of the live transfer display.
//
// Pure: given what lrzsz has said so far (the tracker) and the time, it
// says what to draw. One line shows the file in flight and is redrawn in
// place, at most every kRedrawMillis; each file that ends gets a last line
// with its outcome, which stays. The screen itself is screen.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lrzsz_progress.h"

namespace vizave {

/// The in-place line is redrawn at most this often (four times a second).
constexpr std::int64_t kRedrawMillis = 250;

struct DisplayState {
  std::size_t BatchFiles = 0;  ///< files in the batch; 0 when not known
  int Width = 80;              ///< the screen's columns
  std::size_t Ended = 0;       ///< files whose last line has been drawn
  bool Drawn = false;          ///< the in-place line has been drawn once
  std::int64_t DrawnAt = 0;    ///< when it was last drawn
  std::string Shown;           ///< what it shows, not redrawn unchanged
};

/// A name as it may be shown: every control character, DEL and byte above
/// 0x7F (a caller chooses upload names) is shown as '?'.
std::string ShownName(const std::string& name);

/// "file 2/5", or "file 2" when the batch size is not known.
std::string FileNumber(std::size_t number, std::size_t batch);

/// "0:07", "12:34", "1:02:03".
std::string Duration(std::int64_t seconds);

/// The in-place line of the file in flight, at most width - 1 columns:
/// "file 1/2  big.zip  524288/1000000 bytes  38400 cps  0:12 left".
std::string ProgressLine(const FileProgress& file, std::size_t number,
                         std::size_t batch, std::int64_t now, int width);

/// The line a file leaves when it has ended, at most width - 1 columns:
/// complete (bytes, time, cps), skipped, failed, or, for a file still in
/// flight when the session ended, incomplete.
std::string LastLine(const FileProgress& file, std::size_t number,
                     std::size_t batch, int width);

/// The bytes to write to the terminal now: "\r" + line + erase to the end
/// of the line for the in-place line, with "\r\n" after a last line.
/// Empty when nothing is due. While sending, `unsent` bytes that sz has
/// written are still on their way to the line (pipe, relay, terminal
/// queue): they are not counted as done.
std::string DisplayFrame(DisplayState& state, const ProgressTracker& tracker,
                         std::int64_t now, std::uint64_t unsent);

/// At the session's end: the last line of every file not yet ended.
std::string DisplayEnd(DisplayState& state, const ProgressTracker& tracker);

}  // namespace vizave
