// fuzz_transfer_log.cc - the transfer-log reader with the result file and
// the activity lines, over a log of any bytes.
//
// The input's first byte picks the direction; the rest is the engine's log,
// written as a real file beside an existing activity log. ProcessTransferLog
// must never take the failure path on such files, must leave whole CR LF
// lines only, one activity line per record and at most one result line per
// record, must name only files the log names, and must write nothing but
// the result file and the activity log.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/clock.h"
#include "report/activity_log.h"
#include "report/result_file.h"
#include "text/text_file.h"

namespace {

constexpr Direction Directions[] = {Direction::Send, Direction::Get,
                                    Direction::Get, Direction::Neither,
                                    Direction::Neither};

constexpr std::string_view ActivityHead = "= 05 Jan 14:03:27 OPUS ";

ClockReading FixedClock() { return {5, 1, 14, 3, 27}; }

struct Paths {
  std::string Result, TransferLog, Activity;
};

const Paths& ThePaths() {
  static const Paths paths = [] {
    Paths p;
    p.Result = fuzz::WorkPath("EZapta00.log");
    p.TransferLog = fuzz::WorkPath("xfer00.log");
    p.Activity = fuzz::WorkPath("opus.log");
    return p;
  }();
  return paths;
}

// The records as the reader gives them, counted on their own.
int CountRecords(const std::string& path) {
  TextFile log;
  Open(log, MakeFixed(path));
  TransferRecord record;
  int count = 0;
  while (ReadTransferRecord(log, record)) ++count;
  Close(log);
  return count;
}

// "Sent <name> <size>", "Got <name> <size>" or " <size>": the name is one
// item of the log and the size is decimal digits.
void CheckResultLine(std::string_view line, std::string_view verb,
                     const std::string& log) {
  if (line.substr(0, verb.size()) != verb) {
    fuzz::Broken("a result line without its verb", line);
  }
  const std::size_t blank = line.rfind(' ');
  if (blank == std::string_view::npos || blank + 1 == line.size() ||
      line.find_first_not_of("0123456789", blank + 1) !=
          std::string_view::npos) {
    fuzz::Broken("a result line without a size", line);
  }
  if (verb == " ") {
    if (blank != 0) fuzz::Broken("a name without a direction", line);
    return;
  }
  if (blank < verb.size()) fuzz::Broken("a result line cut short", line);
  const std::string_view name = line.substr(verb.size(), blank - verb.size());
  if (log.find(name) == std::string::npos) {
    fuzz::Broken("a result line names a file the log does not", line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetClockForTesting(FixedClock);
  InitMonthAbbreviations();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const Paths& paths = ThePaths();
  const Direction direction =
      Directions[data[0] % (sizeof Directions / sizeof Directions[0])];
  fuzz::WriteBytes(paths.TransferLog, data + 1, size - 1);
  fuzz::WriteBytes(paths.Activity, nullptr, 0);
  fuzz::RemoveIfPresent(paths.Result);

  auto process = [&] {
    ProcessTransferLog(MakeFixed(paths.Result), MakeFixed(paths.TransferLog),
                       direction, MakeFixed(paths.Activity), EmptyDriveMap());
  };
  const fuzz::Outcome outcome = fuzz::RunGuarded(process);
  if (outcome.Failed) fuzz::Broken("failure on real files", outcome.Stdout);
  if (!outcome.Stdout.empty()) fuzz::Broken("output on stdout");

  const std::string log = fuzz::ReadBytes(paths.TransferLog);
  if (log.size() != size - 1) fuzz::Broken("the transfer log was changed");
  const std::string after = fuzz::ListWorkDirectory();
  if (after != "EZapta00.log/opus.log/xfer00.log/") {
    fuzz::Broken("files other than the reports were written", after);
  }

  const std::string result = fuzz::ReadBytes(paths.Result);
  const std::string activity = fuzz::ReadBytes(paths.Activity);
  fuzz::CheckWholeLines("result file not whole CR LF lines", result);
  fuzz::CheckWholeLines("activity log not whole CR LF lines", activity);

  int records = 0;
  auto count = [&] { records = CountRecords(paths.TransferLog); };
  if (fuzz::RunGuarded(count).Failed) fuzz::Broken("reading the log failed");

  const auto activityLines = fuzz::SplitLines(activity);
  const auto resultLines = fuzz::SplitLines(result);
  if (int(activityLines.size()) != records) {
    fuzz::Broken("not one activity line per record", activity);
  }
  if (resultLines.size() > activityLines.size()) {
    fuzz::Broken("more result lines than records", result);
  }
  const std::string_view verb = direction == Direction::Send  ? "Sent "
                                : direction == Direction::Get ? "Got "
                                                              : " ";
  for (const std::string_view line : resultLines) {
    CheckResultLine(line, verb, log);
  }
  for (const std::string_view line : activityLines) {
    if (line.substr(0, ActivityHead.size()) != ActivityHead) {
      fuzz::Broken("an activity line without its head", line);
    }
  }
  return 0;
}
