// line_text.h - the pieces every line of the transfer display is made of.
//
// Pure text: a name made safe for the terminal, a duration, a count of
// bytes, and the fitting of a line to the screen's width. A line never
// holds more than width - 1 columns, so that redrawing it after a CR never
// wraps onto a second row; a narrow screen loses whole fields, never part
// of a figure, and the name is cut with a trailing '~'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vizave::display {

/// A name cut to fit ends in this.
constexpr char kCutMark = '~';

/// A name as it may be shown: every control byte (below 0x20, 0x7F) and
/// every byte above 0x7F (0x80-0x9F are the 8-bit controls, CSI among
/// them) becomes '?', so that nothing a caller chose reaches the terminal
/// as a command.
std::string ShownName(const std::string& name);

/// "0:07", "12:34", "1:02:03"; a negative time is "0:00".
std::string Duration(std::int64_t seconds);

/// "file 2/5", or "file 2" when the batch size is not known (0).
std::string FileNumber(std::size_t number, std::size_t batch);

/// The columns a line may use on a screen `width` columns wide: width - 1,
/// 0 for a width below 2.
std::size_t Room(int width);

/// "<head>  <name>  <rest>" in at most `room` columns, with `rests` the
/// forms of the rest from the fullest to the barest (each made of whole
/// fields). The fullest rest that leaves the name kShortestName columns
/// (or all of a shorter one) is taken; failing that, the barest, with the
/// name cut down to two columns ("x~"), then without the name; then the
/// head alone; else nothing. So the line only loses as the room shrinks.
/// An empty name or rest is left out with its separator. `name` must be
/// shown text already (see ShownName).
std::string FitLine(const std::string& head, const std::string& name,
                    const std::vector<std::string>& rests, std::size_t room);

/// The first of `forms` (fullest first) that fits in `room` columns, or
/// nothing.
std::string FitFirst(const std::vector<std::string>& forms, std::size_t room);

}  // namespace vizave::display
