// activity_log.h - one line of OPUS's activity log per transfer record.
//
// A line is "= <date> <time> OPUS <body><status text>" ended by CR LF,
// composed whole and appended to the log with one write (O_APPEND), so that
// tasks writing to the same log at once never interleave their lines. A run
// opens the log at its first line and keeps it open for the rest.
#pragma once

#include "common/direction.h"
#include "platform/clock.h"
#include "report/transfer_log.h"
#include "text/fixed_string.h"
#include "text/text_file.h"

/// Fills the table of month abbreviations ("Jan" .. "Dec"); called once at
/// start, before any date is written.
void InitMonthAbbreviations();

/// The day of the month of `clock` in two digits, a blank, the month's
/// abbreviation ("05 Jan").
FixedString DateTextOf(const ClockReading& clock);

/// Hours, minutes and seconds of `clock`, two digits each, joined by ":"
/// ("09:05:03").
FixedString TimeTextOf(const ClockReading& clock);

/// The activity log as a run appends to it: opened by the first line
/// written, kept open until CloseActivityLog.
struct ActivityLogFile {
  FixedString Path;
  TextFile File;
  bool IsOpen = false;
};

/// Appends the line of `record` to the existing activity log `log`, opening
/// it first when this is the run's first line; see the path form below.
void WriteActivityLine(const TransferRecord& record, Direction direction,
                       ActivityLogFile& log);

/// Opens the existing activity log `logPath` for appending, for writing,
/// and closes it again, so that a run finds a log it could not write to
/// before anything is transferred: "Open : file not found (<logPath>)",
/// "Open : access denied (<logPath>)", exit code 1.
void CheckActivityLog(const FixedString& logPath);

/// Closes the log when a line opened it.
void CloseActivityLog(ActivityLogFile& log);

/// Appends the line of `record` to the existing activity log at `logPath`.
/// The date and the time come from one reading of the clock. The body is
/// "DL-Zapta8K <name>" for a send, "UL-Zapta8K <name>" for a get
/// (without the name for status X), nothing for neither; the status text
/// comes from transfer_status.h. A missing log ends the program with "Open :
/// file not found
/// (<logPath>)"; other file errors go the text layer's failure path.
void WriteActivityLine(const TransferRecord& record, Direction direction,
                       const FixedString& logPath);
