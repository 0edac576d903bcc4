// report_stub.cc - stand-in until the reports land.
#include "report/activity_log.h"
#include "report/result_file.h"

void InitMonthAbbreviations() {}
FixedString DateText() { return MakeFixed(""); }
FixedString TimeText() { return MakeFixed(""); }
void WriteActivityLine(const TransferRecord&, const FixedString&,
                       const FixedString&) {}
// Returning false at once means a caller's read loop runs zero times, and the record is left
// untouched.
bool ReadTransferRecord(TextFile&, TransferRecord&) { return false; }
void ProcessTransferLog(const WorkFiles& files, const FixedString&,
                        const FixedString&) {
  TextFile result;
  // Created and closed with no write between, so the result file exists but holds no lines.
  Create(result, files.Result);
  Close(result);
}
