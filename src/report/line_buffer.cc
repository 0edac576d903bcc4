// line_buffer.cc - composing a report line in a fixed buffer.
//
// Appending never allocates and never overruns: text beyond the capacity is
// dropped. The capacity is chosen so that no report line reaches it.
#include "report/line_buffer.h"

#include <algorithm>
#include <cstring>

void Append(LineBuffer& line, std::string_view text) {
  const std::size_t room = sizeof line.Chars - std::size_t(line.Length);
  const std::size_t count = std::min(room, text.size());
  if (count > 0) std::memcpy(line.Chars + line.Length, text.data(), count);
  line.Length += int(count);
}

std::string_view View(const LineBuffer& line) {
  return std::string_view(line.Chars, std::size_t(line.Length));
}
