// send_list.cc - reads the send list, one name at a time.
//
// The file is read 4 KiB at a time and split at each LF; a line is handed
// to the shared rule whole, so that a name is read the same however the
// reads fall. Only a read error fails; odd names are the transfer's
// business.
#include "log/send_list.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/dos_text.h"
#include "common/send_list_lines.h"
#include "system.h"

namespace vizave {
namespace {

constexpr std::size_t kReadBytes = 4096;

// Reads more of the file into the buffer, dropping what was taken; false
// on a read error.
bool Fill(SendListReader& reader, std::string& error) {
  reader.Buffer.erase(0, reader.Taken);
  reader.Taken = 0;
  char buffer[kReadBytes];
  for (;;) {
    const ssize_t n = SystemCalls.Read(reader.Fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read send list " + reader.Path + ": " + strerror(errno);
      return false;
    }
    if (n == 0) reader.AtEnd = true;
    reader.Buffer.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
}

}  // namespace

std::vector<std::string> SplitSendList(const std::string& text) {
  std::vector<std::string> names;
  std::size_t position = 0;
  std::string_view name;
  while (NextListedName(text, position, name)) names.emplace_back(name);
  return names;
}

bool OpenSendList(const std::string& path, SendListReader& reader,
                  std::string& error) {
  CloseSendList(reader);
  reader.Path = path;
  reader.Fd = SystemCalls.Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (reader.Fd < 0) {
    error = "cannot open send list " + path + ": " + strerror(errno);
    return false;
  }
  return true;
}

bool NextSendListName(SendListReader& reader, std::string& name,
                      std::string& error) {
  error.clear();
  while (!reader.Stopped && reader.Fd >= 0) {
    const std::size_t lineEnd = reader.Buffer.find('\n', reader.Taken);
    if (lineEnd == std::string::npos && !reader.AtEnd) {
      if (!Fill(reader, error)) return false;
      continue;
    }
    const std::size_t end =
        lineEnd == std::string::npos ? reader.Buffer.size() : lineEnd + 1;
    const std::string_view line = std::string_view(reader.Buffer)
                                      .substr(reader.Taken, end - reader.Taken);
    reader.Taken = end;
    if (line.find(kEndOfText) != std::string_view::npos) reader.Stopped = true;
    if (lineEnd == std::string::npos) reader.Stopped = true;  // the last line
    std::size_t position = 0;
    std::string_view listed;
    if (NextListedName(line, position, listed)) {
      name.assign(listed);
      return true;
    }
  }
  return false;
}

void CloseSendList(SendListReader& reader) {
  if (reader.Fd >= 0) SystemCalls.Close(reader.Fd);
  reader.Fd = -1;
  reader.Buffer.clear();
  reader.Taken = 0;
  reader.AtEnd = false;
  reader.Stopped = false;
}

SendListReader::~SendListReader() { CloseSendList(*this); }

}  // namespace vizave
