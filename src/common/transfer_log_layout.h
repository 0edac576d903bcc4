// transfer_log_layout.h - the layout of the engine's transfer log.
//
// The engine writes one line per file and the driver reads it back; both
// take the status letters, the line end and the longest name read whole
// from here:
//
//     <St> <size> <rate> bps <cps> cps <errors> errors 0 <block> <name> -1
//
// The log is DOS text (dos_text.h): items are separated by blanks; a line
// ends in CR LF (a bare LF too); a Ctrl-Z where a line would start ends
// the log.
#pragma once

#include "common/dos_text.h"

/// The status letters the engine writes in a line's first column.
inline constexpr char kStatusSent = 'S';
inline constexpr char kStatusReceived = 'R';
inline constexpr char kStatusFailed = 'E';  ///< failed or not transferred
inline constexpr char kStatusCarrierLost = 'L';
/// Letters the driver knows from other engines.
inline constexpr char kStatusAborted = 'X';
inline constexpr char kStatusLeech = 'Q';

/// What ends a line the engine writes.
inline constexpr char kLogLineEnd[] = "\r\n";

/// The longest name the driver reads back whole: its 180-character
/// strings, less one, since a full string may have been cut.
inline constexpr int kLongestLoggedName = 179;
