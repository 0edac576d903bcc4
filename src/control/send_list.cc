// send_list.cc - the transfer entries and the send list written from them.
//
// An entry is "Send" or "Get", a file name, and the rest of its line,
// which is ignored. Only the first entry's keyword is looked at: when it
// is "Send", every entry's name goes into the send list, in file order,
// the last one too when the file has no final line end. A Ctrl-Z in the
// rest of an entry's line is the end of the file: that entry is listed,
// nothing after it.
#include "control/send_list.h"

#include "control/keyword_search.h"

namespace {

constexpr char kSendKeyword[] = "Send";
constexpr char kGetKeyword[] = "Get";

Direction DirectionOf(const FixedString& keyword) {
  if (Match(View(keyword), kSendKeyword)) return Direction::Send;
  if (Match(View(keyword), kGetKeyword)) return Direction::Get;
  return Direction::Neither;
}

bool IsEntryKeyword(const FixedString& item) {
  return DirectionOf(item) != Direction::Neither;
}

}  // namespace

bool ReadTransferEntry(TextFile& control, TransferEntry& entry,
                       const DriveMap& drives) {
  do {
    ReadItem(control, entry.Keyword);
  } while (!IsEntryKeyword(entry.Keyword) && !AtEnd());
  if (!IsEntryKeyword(entry.Keyword)) return false;
  entry.Name = MakeFixed("");
  if (!AtEnd()) {
    const bool send = DirectionOf(entry.Keyword) == Direction::Send;
    entry.Name =
        ReadPathItem(control, send ? kSendKeyword : kGetKeyword, drives);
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
  const Direction direction = DirectionOf(entry.Keyword);
  if (direction == Direction::Send) {
    TextFile list;
    Create(list, sendList);
    while (found) {
      if (Length(entry.Name) > 0) {
        WriteString(list, entry.Name);
        WriteLine(list);
      }
      // A Ctrl-Z met in the rest of the entry's line ends the listing.
      found = !AtEnd() && ReadTransferEntry(control, entry, drives);
    }
    Close(list);
  }
  return direction;
}
