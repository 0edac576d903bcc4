// send_list.cc - the transfer entries and the send list written from them.
//
// An entry is "Send" or "Get", a file name, and the rest of its line,
// which is ignored. Only the first entry's keyword is looked at: when it
// is "Send", every entry's name goes into the send list, in file order,
// the last one too when the file has no final line end. A Ctrl-Z glued to
// an entry's keyword or name, or in the rest of its line, is the end of
// the file: a name read before it is listed, nothing after it.
#include "control/send_list.h"

#include <cstring>
#include <string_view>

#include "common/send_list_lines.h"
#include "control/keyword_search.h"

namespace {

constexpr char kSendKeyword[] = "Send";
constexpr char kGetKeyword[] = "Get";

Direction DirectionOf(const FixedString& keyword) {
  if (Match(View(keyword), kSendKeyword)) return Direction::Send;
  if (Match(View(keyword), kGetKeyword)) return Direction::Get;
  return Direction::Neither;
}

// The send list is private to the task and complete before the engine
// starts, so it is written in large pieces of whole lines: a few writes
// for the whole list instead of two a name.
constexpr std::size_t kListBufferSize = 32768;

struct ListBuffer {
  char Chars[kListBufferSize];
  std::size_t Length = 0;
};

void Flush(TextFile& list, ListBuffer& buffer) {
  WriteText(list, std::string_view(buffer.Chars, buffer.Length));
  buffer.Length = 0;
}

// Adds `name` and CR LF, writing out what was held first when the line
// would not fit.
void AddLine(TextFile& list, ListBuffer& buffer, std::string_view name) {
  constexpr std::size_t kEndBytes = sizeof kListLineEnd - 1;
  static_assert(kFixedCapacity + kEndBytes <= kListBufferSize);
  if (buffer.Length + name.size() + kEndBytes > kListBufferSize) {
    Flush(list, buffer);
  }
  std::memcpy(buffer.Chars + buffer.Length, name.data(), name.size());
  buffer.Length += name.size();
  std::memcpy(buffer.Chars + buffer.Length, kListLineEnd, kEndBytes);
  buffer.Length += kEndBytes;
}

}  // namespace

bool ReadTransferEntry(TextFile& control, TransferEntry& entry,
                       const DriveMap& drives) {
  do {
    ReadItem(control, entry.Keyword);
    entry.Way = DirectionOf(entry.Keyword);
  } while (entry.Way == Direction::Neither && !AtEnd());
  if (entry.Way == Direction::Neither) return false;
  entry.Name = MakeFixed("");
  if (!AtEnd()) {
    const char* word =
        entry.Way == Direction::Send ? kSendKeyword : kGetKeyword;
    entry.Name = ReadPathItem(control, word, drives);
  }
  // A name ended by the LF of a bare-LF line has ended its line already;
  // skipping on would swallow the next entry.
  SkipRestOfLine(control);
  return true;
}

Direction WriteSendList(TextFile& control, const FixedString& sendList,
                        const DriveMap& drives) {
  if (Exists(sendList)) Erase(sendList);
  TransferEntry entry;
  bool found = ReadTransferEntry(control, entry, drives);
  const Direction direction = entry.Way;
  if (direction == Direction::Send) {
    TextFile list;
    Create(list, sendList);
    ListBuffer buffer;
    while (found) {
      if (Length(entry.Name) > 0) AddLine(list, buffer, View(entry.Name));
      // A Ctrl-Z met in the rest of the entry's line ends the listing.
      found = !AtEnd() && ReadTransferEntry(control, entry, drives);
    }
    Flush(list, buffer);
    Close(list);
  }
  return direction;
}
