// control_reader.h - the readers of OPUS's control file, in their order.
//
// The main sequence opens the control file and calls ReadModemSettings,
// ReadLogPath, ReadTransferDirectories and WriteSendList on it, strictly in
// that order: each keyword search starts where the previous one stopped.
// A missing keyword, or a name that fills its FixedString and so may have
// been cut, ends the run on the failure path ("Log : keyword not found",
// "Send : name too long (<name>)"), exit code 1. Every path and name read
// goes through the drive map: a DOS path ("C:\OPUS\OPUS.LOG") comes back
// as the POSIX path of its mapped drive, or ends the run (keyword_search.h).
#pragma once

#include "control/modem_settings.h"
#include "drives/drive_map.h"
#include "text/fixed_string.h"
#include "text/text_file.h"

/// The upload and download directories.
struct TransferDirectories {
  FixedString Upload;
  FixedString Download;  ///< kept, never used
};

/// The first "Send" or "Get" keyword of the control file, as read (in the
/// file's letter case); when there is none, the last item read, which
/// matches neither (usually the empty item at the end of the file).
using TransferDirection = FixedString;

/// One transfer entry: its keyword and the file name after it.
struct TransferEntry {
  FixedString Keyword;  ///< "Send" or "Get" as read; else the last item read
  FixedString Name;     ///< empty when the file ended before a name
};

/// Finds "Modem", reads its five hexadecimal values and measures the line.
ModemSettings ReadModemSettings(TextFile& control);

/// Finds "Log"; returns the activity log path.
FixedString ReadLogPath(TextFile& control, const DriveMap& drives);

/// Finds "Uploads", then "Downloads"; returns both directories.
TransferDirectories ReadTransferDirectories(TextFile& control,
                                            const DriveMap& drives);

/// Reads up to the next "Send" or "Get" keyword, the name after it, and
/// skips the rest of that line. True when a keyword was found; false at
/// the end of the file, with entry.Keyword the last item read.
bool ReadTransferEntry(TextFile& control, TransferEntry& entry,
                       const DriveMap& drives);

/// Erases an old send list `sendList`, reads the transfer entries and,
/// when the first is "Send", writes every entry's name (later "Get" ones
/// too) into a new send list, one per CR LF line. Returns the first
/// entry's keyword as read.
TransferDirection WriteSendList(TextFile& control, const FixedString& sendList,
                                const DriveMap& drives);
