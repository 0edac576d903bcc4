// keyword_search.cc - the forward keyword search and the checked name item.
//
// A Ctrl-Z byte inside the file separates items like a blank, even when
// it ends an item; only the end of the file itself ends a search, so no
// search ever waits or loops there. The failure path reports what was
// missing or too long.
#include "control/keyword_search.h"

#include "dos/dos_path.h"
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

FixedString ReadPathItem(TextFile& control, std::string_view word,
                         const DriveMap& drives) {
  const FixedString path = ReadNameItem(control, word);
  FixedString posix;
  switch (TranslateDosPath(drives, View(path), posix)) {
    case DosPathOutcome::NotDosPath:
      return path;
    case DosPathOutcome::Translated:
      return posix;
    case DosPathOutcome::OutsideDrive:
      Fail(word, "path outside its drive", View(path));
    case DosPathOutcome::DriveNotMapped:
      Fail(word, "drive not mapped", View(path));
    case DosPathOutcome::TooLong:
      Fail(word, "name too long", View(path));
  }
  return path;
}
