// activity_log.h - one line of OPUS's activity log per transfer record.
#pragma once

#include "report/transfer_log.h"
#include "text/fixed_string.h"

/// Fills the table of month abbreviations ("Jan" .. "Dec").
void InitMonthAbbreviations();

/// The day of the month in two digits, a blank, the month's abbreviation.
FixedString DateText();

/// Hours, minutes and seconds, two digits each, joined by ":".
FixedString TimeText();

/// Appends the line of `record` to the activity log at `logPath`.
void WriteActivityLine(const TransferRecord& record,
                       const FixedString& direction,
                       const FixedString& logPath);
