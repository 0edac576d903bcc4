// send_list.h - reads the list of files to send, one name at a time.
//
// The lines are read by the rule of common/send_list_lines.h: one name per
// line, CR LF or bare LF; empty lines are skipped; a Ctrl-Z ends the list.
// The list is read as it is used, a piece at a time: only the line in hand
// is kept, so a list of any length costs the memory of its longest line.
#pragma once

#include <string>
#include <vector>

namespace vizave {

/// Splits the list text into names (pure).
std::vector<std::string> SplitSendList(const std::string& text);

/// A send list open for reading.
struct SendListReader {
  std::string Path;
  int Fd = -1;
  std::string Buffer;     ///< read from the file, not yet taken
  std::size_t Taken = 0;  ///< how much of Buffer is taken
  bool AtEnd = false;     ///< the file is read to its end
  bool Stopped = false;   ///< a Ctrl-Z ended the list
  SendListReader() = default;
  SendListReader(const SendListReader&) = delete;
  SendListReader& operator=(const SendListReader&) = delete;
  ~SendListReader();
};

/// Opens the list at `path` from its start (again, when it was open);
/// false with `error` when it cannot be opened.
bool OpenSendList(const std::string& path, SendListReader& reader,
                  std::string& error);

/// The next name of the list: true with `name`; false at the list's end
/// (`error` empty) or when the list cannot be read (`error` says why).
bool NextSendListName(SendListReader& reader, std::string& name,
                      std::string& error);

/// Closes the list.
void CloseSendList(SendListReader& reader);

}  // namespace vizave
