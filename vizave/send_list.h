// send_list.h - reads the list of files to send.
//
// One name per line, CR LF or bare LF; empty lines are skipped; a Ctrl-Z
// ends the list as it ends a DOS text file. Names are kept byte for byte.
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
