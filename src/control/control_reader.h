// control_reader.h - the readers of OPUS's control file, in their order.
//
// The main sequence opens the control file and calls ReadModemSettings,
// ReadLogPath, ReadTransferDirectories and WriteSendList on it, strictly in
// that order: each keyword search starts where the previous one stopped.
// A missing keyword, or a name that fills its FixedString and so may have
// been cut, ends the run on the failure path ("Log : keyword not found",
// "Send : name too long (<name>)"), exit code 1.
#pragma once

#include "control/modem_settings.h"
#include "text/direction.h"
#include "text/fixed_string.h"
#include "text/text_file.h"

/// The upload and download directories.
struct TransferDirectories {
  FixedString Upload;
  FixedString Download;  ///< kept, never used
};

/// One transfer entry: its keyword and the file name after it.
struct TransferEntry {
  FixedString Keyword;  ///< "Send" or "Get" as read; else the last item read
  FixedString Name;     ///< empty when the file ended before a name
};

/// Finds "Modem", reads its five hexadecimal values and measures the line.
ModemSettings ReadModemSettings(TextFile& control);

/// Finds "Log"; returns the activity log path.
FixedString ReadLogPath(TextFile& control);

/// Finds "Uploads", then "Downloads"; returns both directories.
TransferDirectories ReadTransferDirectories(TextFile& control);

/// Reads up to the next "Send" or "Get" keyword, the name after it, and
/// skips the rest of that line. True when a keyword was found; false at
/// the end of the file, with entry.Keyword the last item read.
bool ReadTransferEntry(TextFile& control, TransferEntry& entry);

/// Erases an old send list `sendList`, reads the transfer entries and,
/// when the first is "Send", writes every entry's name (later "Get" ones
/// too) into a new send list, one per CR LF line. Returns the direction the
/// first entry's keyword names (in any letter case); Neither when the file
/// has no entry. This is the one place the direction is decided.
Direction WriteSendList(TextFile& control, const FixedString& sendList);
