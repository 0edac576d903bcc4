// send_list_lines.cc - splitting the send list into names.
//
// Each call looks at one line only (a Ctrl-Z in it ends the list there),
// so that a list of any length is split in time linear in its size.
#include "common/send_list_lines.h"

#include "common/dos_text.h"

bool NextListedName(std::string_view text, std::size_t& position,
                    std::string_view& name) {
  while (position < text.size()) {
    std::size_t lineEnd = text.find('\n', position);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    std::string_view line = text.substr(position, lineEnd - position);
    position = lineEnd + 1;
    const std::size_t stop = line.find(kEndOfText);
    if (stop != std::string_view::npos) {
      // Nothing after a Ctrl-Z is read, on this line or any later one.
      line = line.substr(0, stop);
      position = text.size();
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) {
      name = line;
      return true;
    }
  }
  return false;
}
