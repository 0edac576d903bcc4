// activity_log.h - one line of OPUS's activity log per transfer record.
//
// A line is "= <date> <time> OPUS <body><status text>" ended by CR LF,
// composed whole and appended to the log with one write, so that tasks
// writing to the same log at once never interleave their lines.
#pragma once

#include "platform/clock.h"
#include "report/transfer_log.h"
#include "text/direction.h"
#include "text/fixed_string.h"

/// Fills the table of month abbreviations ("Jan" .. "Dec"); called once at
/// start, before any date is written.
void InitMonthAbbreviations();

/// The day of the month of `clock` in two digits, a blank, the month's
/// abbreviation ("05 Jan").
FixedString DateTextOf(const ClockReading& clock);

/// Hours, minutes and seconds of `clock`, two digits each, joined by ":"
/// ("09:05:03").
FixedString TimeTextOf(const ClockReading& clock);

/// Appends the line of `record` to the existing activity log at `logPath`.
/// The date and the time come from one reading of the clock. The body is
/// "DL-Zapta8K <name>" for a send, "UL-Zapta8K <name>" for a get
/// (without the name for status X), nothing for neither; the status text
/// comes from transfer_status.h. A missing log ends the program with "Open :
/// file not found
/// (<logPath>)"; other file errors go the text layer's failure path.
void WriteActivityLine(const TransferRecord& record, Direction direction,
                       const FixedString& logPath);
