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
constexpr std::string_view kProgramTag = "Zapta8K";

constexpr int kMonthCount = 12;

// Indexed by month, 1 to 12; entry 0 stays empty.
FixedString MonthAbbreviations[kMonthCount + 1];

// The head, the longest body and the longest status text with the line
// end; a whole file name fits.
constexpr int kLongestLine = 2 + 6 + 1 + 8 + 6 + 3 + int(kProgramTag.size()) +
                             1 + kFixedCapacity + 10 + 2;
static_assert(kLongestLine <= kActivityLineCapacity);

// Two decimal digits, a "0" in front below 10.
FixedString TwoDigits(int value) {
  const unsigned digits = unsigned(value) % 100;
  FixedString text = MakeFixed(digits < 10 ? "0" : "");
  Append(text, View(DecimalText(digits)));
  return text;
}

std::string_view MonthAbbreviation(int month) {
  if (month < 1 || month > kMonthCount) return {};
  return View(MonthAbbreviations[month]);
}

void AppendBody(LineBuffer& line, const TransferRecord& record,
                Direction direction) {
  if (direction == Direction::Send) {
    Append(line, "DL-");
    Append(line, kProgramTag);
    Append(line, " ");
    Append(line, View(record.FileName));
  } else if (direction == Direction::Get) {
    Append(line, "UL-");
    Append(line, kProgramTag);
    Append(line, " ");
    if (record.Status.UploadNamed) {
      Append(line, View(record.FileName));
    }
  }
}

void AppendStatusText(LineBuffer& line, const TransferStatus& status) {
  if (!status.ActivityText.empty()) {
    Append(line, status.ActivityText);
    return;
  }
  Append(line, " ");
  Append(line, std::string_view(&status.Letter, 1));
}

}  // namespace

void InitMonthAbbreviations() {
  static constexpr std::string_view kNames[kMonthCount] = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun",
      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= kMonthCount; ++month) {
    Copy(MonthAbbreviations[month], kNames[month - 1]);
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

void WriteActivityLine(const TransferRecord& record, Direction direction,
                       ActivityLogFile& log) {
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

void CheckActivityLog(const FixedString& logPath) {
  TextFile log;
  AppendOpenWritable(log, logPath);
  Close(log);
}

void CloseActivityLog(ActivityLogFile& log) {
  if (!log.IsOpen) return;
  log.IsOpen = false;
  Close(log.File);
}

void WriteActivityLine(const TransferRecord& record, Direction direction,
                       const FixedString& logPath) {
  ActivityLogFile log;
  log.Path = logPath;
  WriteActivityLine(record, direction, log);
  CloseActivityLog(log);
}
