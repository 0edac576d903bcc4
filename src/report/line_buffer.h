// line_buffer.h - a whole line of a report, composed before its one write.
//
// The result file and the activity log are written a line at a time: the
// line is built here and handed to the text layer in a single write, so a
// line is never split between system calls and the lines of processes
// appending to the same file never interleave.
#pragma once

#include <string_view>

#include "text/lifetime.h"
#include "text/limits.h"

/// The bytes of one line being composed, at most kActivityLineCapacity.
struct LineBuffer {
  char Chars[kActivityLineCapacity];
  int Length = 0;
};

/// Appends `text`, cut at the capacity; the callers' longest lines fit, so
/// nothing is ever cut in practice.
void Append(LineBuffer& line, std::string_view text);

/// The bytes composed so far.
std::string_view View(const LineBuffer& line ZAPTA_LIFETIMEBOUND);
