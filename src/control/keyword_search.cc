// keyword_search.cc - the forward keyword search and the checked name item.
//
// A Ctrl-Z byte inside the file separates items like a blank, even when
// it ends an item; only the end of the file itself ends a search, so no
// search ever waits or loops there. The failure path reports what was
// missing or too long.
#include "control/keyword_search.h"

#include "text/failure.h"

void FindKeyword(TextFile& control, std::string_view keyword) {
  FixedString item;
  do {
    ReadItem(control, item);
    if (Match(View(item), keyword)) return;
  } while (!AtPhysicalEnd(control));
  Fail(keyword, "keyword not found");
}

FixedString ReadNameItem(TextFile& control, std::string_view word) {
  FixedString name;
  ReadItem(control, name);
  if (IsFull(name)) Fail(word, "name too long", View(name));
  if (ItemIsCut(control, name)) Fail(word, "name holds a NUL byte", View(name));
  return name;
}
