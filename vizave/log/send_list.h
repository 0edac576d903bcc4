// send_list.h - reads the list of files to send.
//
// The lines are read by the rule of common/send_list_lines.h: one name per
// line, CR LF or bare LF; empty lines are skipped; a Ctrl-Z ends the list.
#pragma once

#include <string>
#include <vector>

namespace vizave {

/// Splits the list text into names (pure).
std::vector<std::string> SplitSendList(const std::string& text);

/// Reads and splits the list file; false with `error` when unreadable.
bool ReadSendList(const std::string& path, std::vector<std::string>& names,
                  std::string& error);

}  // namespace vizave
