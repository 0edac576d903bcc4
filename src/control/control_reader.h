// control_reader.h - the readers of OPUS's control file, in their order.
//
// The main sequence opens the control file and calls ReadModemSettings,
// ReadLogPath, ReadTransferDirectories and WriteSendList on it, strictly in
// that order: each keyword search starts where the previous one stopped.
#pragma once

#include "control/modem_settings.h"
#include "text/fixed_string.h"
#include "text/text_file.h"

/// The upload and download directories.
struct TransferDirectories {
  FixedString Upload;
  FixedString Download;  ///< kept, never used
};

/// Finds "Modem", reads its five hexadecimal values and measures the line.
ModemSettings ReadModemSettings(TextFile& control);

/// Finds "Log"; returns the activity log path.
FixedString ReadLogPath(TextFile& control);

/// Finds "Uploads", then "Downloads"; returns both directories.
TransferDirectories ReadTransferDirectories(TextFile& control);

/// Reads the transfer entries; when the first is "Send", writes every
/// entry's name into the send list `sendList`. Returns the first entry's
/// keyword as read (the transfer direction).
FixedString WriteSendList(TextFile& control, const FixedString& sendList);
