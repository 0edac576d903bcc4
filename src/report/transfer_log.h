// transfer_log.h - the engine's transfer log, read record by record.
//
// One line of the log is one record: a status letter in the first column,
// then blank-separated items. A line never lends items to another, so a
// short line cannot shift the records after it.
#pragma once

#include <cstdint>

#include "report/transfer_status.h"
#include "text/fixed_string.h"
#include "text/text_file.h"

/// One line of the transfer log. Fields the line does not reach are 0 or
/// empty.
struct TransferRecord {
  TransferStatus Status;  ///< of the line's first character, a to z
                          ///< upper-cased (Status.Letter), looked up once
  std::uint32_t Size;     ///< bytes transferred (item 2); 4294967295 for
                          ///< that many or more
  std::uint32_t Rate;     ///< line rate (item 3)
  std::uint16_t Cps;      ///< characters per second (item 5), low 16 bits
  std::uint16_t Errors;   ///< error count (item 7), low 16 bits
  FixedString FileName;   ///< item 11, exactly as the engine wrote it
  FixedString LastItem;   ///< item 12
  /// false when FileName could not hold the name whole (180 characters
  /// or more, or a NUL byte), or an item before it could not (the fields
  /// after it are not to be trusted)
  bool NameWhole = true;
};

/// Reads the next record of the open log into `record`; false when there
/// is none left: at the end of the file, or at a Ctrl-Z where a line would
/// start. Lines holding only separators (empty lines, CR LF or bare LF)
/// are passed over and give no record. A last line without a line end is
/// still a record. Items after the twelfth are skipped with the rest of the
/// line, a Ctrl-Z among them too; only a Ctrl-Z where a line starts ends
/// the records. Read failures go the text layer's failure path ("Read").
bool ReadTransferRecord(TextFile& log, TransferRecord& record);
