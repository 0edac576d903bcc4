// send_list_lines.cc - splitting the send list into names.
#include "common/send_list_lines.h"

#include "common/dos_text.h"

bool NextListedName(std::string_view text, std::size_t& position,
                    std::string_view& name) {
  const std::size_t end = text.find(kEndOfText);
  if (end != std::string_view::npos) text = text.substr(0, end);
  while (position < text.size()) {
    std::size_t lineEnd = text.find('\n', position);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    std::string_view line = text.substr(position, lineEnd - position);
    position = lineEnd + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) {
      name = line;
      return true;
    }
  }
  return false;
}
