// transfer_log.cc - one transfer-log line into one TransferRecord.
//
// Every item is read with ReadItemInLine, so the items of a line stop at
// its line end: a line with fewer than twelve items leaves the missing
// fields 0 or empty and the next line is read as a record of its own. File
// names are kept byte for byte; "/" is this system's path separator.
#include "report/transfer_log.h"

#include "common/transfer_log_layout.h"

namespace {

// A name the engine keeps within kLongestLoggedName is read whole.
static_assert(kLongestLoggedName == kFixedCapacity - 1);

// An item read whole, or its first part with the rest skipped: an item
// too long for its string never spills into the fields after it. `whole`
// is cleared when it was cut.
void ReadFieldInLine(TextFile& log, FixedString& item, bool& whole) {
  ReadItemInLine(log, item);
  if (!ItemIsCut(log, item)) return;
  whole = false;
  SkipRestOfItem(log);
}

std::uint32_t ReadNumberInLine(TextFile& log, FixedString& item, bool& whole) {
  ReadFieldInLine(log, item, whole);
  return TextToUnsigned(View(item), 10);
}

void SkipItemInLine(TextFile& log, bool& whole) {
  FixedString item;
  ReadFieldInLine(log, item, whole);
}

// Items 3 to 12, after the size. A line with an item before the name that
// could not be read whole is no record to trust a name from: it counts as
// one whose name is cut.
void ReadRestOfRecord(TextFile& log, TransferRecord& record, bool whole) {
  FixedString item;
  record.Rate = ReadNumberInLine(log, item, whole);
  SkipItemInLine(log, whole);
  record.Cps = std::uint16_t(ReadNumberInLine(log, item, whole) & 0xFFFF);
  SkipItemInLine(log, whole);
  record.Errors = std::uint16_t(ReadNumberInLine(log, item, whole) & 0xFFFF);
  SkipItemInLine(log, whole);
  SkipItemInLine(log, whole);
  SkipItemInLine(log, whole);
  ReadFieldInLine(log, record.FileName, whole);
  record.NameWhole = whole;
  ReadItemInLine(log, record.LastItem);
}

}  // namespace

bool ReadTransferRecord(TextFile& log, TransferRecord& record) {
  for (;;) {
    const char first = ReadChar(log);
    if (AtEnd()) return false;
    // An empty line ended by a bare LF: its LF is already read.
    if (first == '\n') continue;

    record = TransferRecord{};
    record.Status = StatusOf(UpperCase(first));
    // A size the 32-bit field cannot hold is its largest value, never a
    // wrapped, smaller one.
    FixedString size;
    bool whole = true;
    ReadFieldInLine(log, size, whole);
    record.Size = TextToUnsignedOrLargest(View(size), 10);
    // An in-line item is empty only where the line has ended, so a line
    // that starts with a separator and has no size holds nothing at all.
    if (SeparatesItems(first) && Length(size) == 0) {
      SkipRestOfLine(log);
      continue;
    }
    ReadRestOfRecord(log, record, whole);
    // One line is one record: what follows the twelfth item, a Ctrl-Z
    // too, goes with the rest of the line.
    SkipRestOfLineWhole(log);
    return true;
  }
}
