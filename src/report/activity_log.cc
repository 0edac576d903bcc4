// activity_log.cc - composing and appending the activity-log line.
//
// The whole line is built in a LineBuffer from one clock reading and
// written once to the log, which is opened for appending by a run's first
// line and stays open for the next: two system calls fewer a record. Each
// line still lands whole at the end of the log, whatever other tasks
// append between. Failures go the text layer's one failure path.
#include "report/activity_log.h"

#include "report/line_buffer.h"
#include "text/text_file.h"

namespace {

/// The program's tag after "DL-" and "UL-", the same in both deliverables.
constexpr std::string_view ProgramTag = "Zapta8K";

constexpr int MonthCount = 12;

// Indexed by month, 1 to 12; entry 0 stays empty.
FixedString MonthAbbreviations[MonthCount + 1];

// The head, the longest body and the longest status text with the line
// end; a whole file name fits.
constexpr int LongestLine =
    2 + 6 + 1 + 8 + 6 + 3 + int(ProgramTag.size()) + 1 + FixedCapacity + 10 + 2;
static_assert(LongestLine <= ActivityLineCapacity);

// Two decimal digits, a "0" in front below 10.
FixedString TwoDigits(int value) {
  const unsigned digits = unsigned(value) % 100;
  FixedString text = MakeFixed(digits < 10 ? "0" : "");
  Append(text, View(DecimalText(digits)));
  return text;
}

std::string_view MonthAbbreviation(int month) {
  if (month < 1 || month > MonthCount) return {};
  return View(MonthAbbreviations[month]);
}

void AppendBody(LineBuffer& line, const TransferRecord& record,
                const FixedString& direction) {
  if (Match(View(direction), "Send")) {
    Append(line, "DL-");
    Append(line, ProgramTag);
    Append(line, " ");
    Append(line, View(record.FileName));
  } else if (Match(View(direction), "Get")) {
    Append(line, "UL-");
    Append(line, ProgramTag);
    Append(line, " ");
    if (record.Status != 'X') Append(line, View(record.FileName));
  }
}

void AppendStatusText(LineBuffer& line, char status) {
  switch (status) {
    case 'E':
    case 'X':
      Append(line, " (aborted)");
      return;
    case 'L':
      Append(line, " (CD low)");
      return;
    case 'Q':
      Append(line, " (leech)");
      return;
    case 'R':
      Append(line, " (rec'd)");
      return;
    case 'S':
      Append(line, " (sent)");
      return;
    default:
      Append(line, " ");
      Append(line, std::string_view(&status, 1));
  }
}

}  // namespace

void InitMonthAbbreviations() {
  static constexpr std::string_view Names[MonthCount] = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun",
      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= MonthCount; ++month) {
    Copy(MonthAbbreviations[month], Names[month - 1]);
  }
}

FixedString DateTextOf(const ClockReading& clock) {
  FixedString text = TwoDigits(clock.Day);
  Append(text, " ");
  Append(text, MonthAbbreviation(clock.Month));
  return text;
}

FixedString TimeTextOf(const ClockReading& clock) {
  FixedString text = TwoDigits(clock.Hour);
  Append(text, ":");
  Append(text, View(TwoDigits(clock.Minute)));
  Append(text, ":");
  Append(text, View(TwoDigits(clock.Second)));
  return text;
}

FixedString DateText() { return DateTextOf(ReadClock()); }

FixedString TimeText() { return TimeTextOf(ReadClock()); }

void WriteActivityLine(const TransferRecord& record,
                       const FixedString& direction, ActivityLogFile& log) {
  const ClockReading now = ReadClock();
  LineBuffer line;
  Append(line, "= ");
  Append(line, View(DateTextOf(now)));
  Append(line, " ");
  Append(line, View(TimeTextOf(now)));
  Append(line, " OPUS ");
  AppendBody(line, record, direction);
  AppendStatusText(line, record.Status);
  Append(line, "\r\n");

  if (!log.IsOpen) {
    AppendOpen(log.File, log.Path);
    log.IsOpen = true;
  }
  WriteText(log.File, View(line));
}

void CloseActivityLog(ActivityLogFile& log) {
  if (!log.IsOpen) return;
  log.IsOpen = false;
  Close(log.File);
}

void WriteActivityLine(const TransferRecord& record,
                       const FixedString& direction,
                       const FixedString& logPath) {
  ActivityLogFile log;
  log.Path = logPath;
  WriteActivityLine(record, direction, log);
  CloseActivityLog(log);
}
