// result_file.cc - turning the transfer log into the result file.
//
// The result file is created before the transfer log is looked at, so it
// exists after every run that got this far. Each result line is composed
// whole and written once; its activity line follows it, so a run stopped
// by a failure leaves a result file holding the lines of the records
// reported so far. The activity log is opened by the first activity line
// and stays open until the last.
#include "report/result_file.h"

#include "dos/dos_path.h"
#include "report/activity_log.h"
#include "report/line_buffer.h"
#include "report/transfer_log.h"
#include "text/text_file.h"

namespace {

// Verb, a whole file name, the blank, ten digits and the line end.
static_assert(5 + kFixedCapacity + 1 + 10 + 2 <= kActivityLineCapacity);

// A file whose name could not be read whole is not reported even when it
// was transferred: the cut name would be another file's.
bool IsCompleted(const TransferRecord& record) {
  return record.Status.Completed && record.NameWhole;
}

void WriteResultLine(TextFile& result, const TransferRecord& record,
                     Direction direction) {
  LineBuffer line;
  if (direction == Direction::Send) {
    Append(line, "Sent ");
    Append(line, View(record.FileName));
  } else if (direction == Direction::Get) {
    Append(line, "Got ");
    Append(line, View(record.FileName));
  }
  Append(line, " ");
  Append(line, View(DecimalText(record.Size)));
  Append(line, "\r\n");
  WriteText(result, View(line));
}

// The name as OPUS sees it: in DOS form under a mapped root. A DOS form
// is two characters longer than a name under a root at "/"; when it does
// not fit, the file is still reported, under the name the engine gave.
void NameForOpus(TransferRecord& record, const DriveMap& drives) {
  if (!record.NameWhole) return;
  FixedString dos;
  if (DosFormOf(drives, View(record.FileName), dos) ==
      DosFormOutcome::Converted) {
    record.FileName = dos;
  }
}

}  // namespace

void ProcessTransferLog(const FixedString& resultFile,
                        const FixedString& transferLog, Direction direction,
                        const FixedString& logPath, const DriveMap& drives) {
  TextFile result;
  Create(result, resultFile);
  if (!Exists(transferLog)) {
    Close(result);
    return;
  }
  ClearEnd();
  TextFile log;
  Open(log, transferLog);
  ActivityLogFile activity;
  activity.Path = logPath;
  TransferRecord record;
  while (ReadTransferRecord(log, record)) {
    NameForOpus(record, drives);
    if (IsCompleted(record)) {
      WriteResultLine(result, record, direction);
    }
    WriteActivityLine(record, direction, activity);
  }
  CloseActivityLog(activity);
  Close(log);
  Close(result);
}
