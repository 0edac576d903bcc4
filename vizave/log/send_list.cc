// send_list.cc - reads the send list into names.
//
// The list is small (one name per requested file), so it is read whole.
// Only a read error fails; odd names are the transfer's business.
#include "log/send_list.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/send_list_lines.h"
#include "system.h"

namespace vizave {

std::vector<std::string> SplitSendList(const std::string& text) {
  std::vector<std::string> names;
  std::size_t position = 0;
  std::string_view name;
  while (NextListedName(text, position, name)) names.emplace_back(name);
  return names;
}

bool ReadSendList(const std::string& path, std::vector<std::string>& names,
                  std::string& error) {
  int fd = SystemCalls.Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    error = "cannot open send list " + path + ": " + strerror(errno);
    return false;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = SystemCalls.Read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read send list " + path + ": " + strerror(errno);
      SystemCalls.Close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  SystemCalls.Close(fd);
  names = SplitSendList(text);
  return true;
}

}  // namespace vizave
