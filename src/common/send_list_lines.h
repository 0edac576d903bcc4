// send_list_lines.h - the lines of the send list.
//
// The driver writes the list of files to send, one name per line ended by
// CR LF; the engine reads it back. A reader takes CR LF or a bare LF as a
// line end, passes over empty lines, and stops at a Ctrl-Z as at the end
// of a DOS text file. Names are kept byte for byte.
#pragma once

#include <cstddef>
#include <string_view>

/// What ends each line the driver writes.
inline constexpr char kListLineEnd[] = "\r\n";

/// Takes the next name of the list text `text` from `position` on: true
/// with `name` and `position` past its line, false when no name is left.
bool NextListedName(std::string_view text, std::size_t& position,
                    std::string_view& name);
