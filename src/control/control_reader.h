// control_reader.h - the readers of OPUS's control file, in their order.
//
// The main sequence opens the control file and calls ReadModemSettings,
// ReadLogPath, ReadTransferDirectories and then WriteSendList (send_list.h)
// on it, strictly in that order: each keyword search starts where the
// previous one stopped. A missing keyword, or a name that fills its
// FixedString and so may have been cut, ends the run on the failure path
// ("Log : keyword not found", "Uploads : name too long (<name>)"), exit
// code 1. Every path read goes through the drive map: a DOS path
// ("C:\OPUS\OPUS.LOG") comes back as the POSIX path on its mapped drive,
// or ends the run (keyword_search.h).
#pragma once

#include <cstdint>

#include "dos/drive_map.h"
#include "text/fixed_string.h"
#include "text/text_file.h"

/// The five values after the control file's Modem keyword, in file order.
struct ModemSettings {
  std::uint16_t Port;      ///< serial port number (1 or 2)
  std::uint32_t LineRate;  ///< bits per second, as the file gives it; the
                           ///< main sequence puts the measured rate in,
                           ///< which may exceed 16 bits
  std::uint16_t Third;     ///< kept, not used
  std::uint16_t Fourth;    ///< kept, not used
  std::uint16_t LinkRate;  ///< the caller's link rate
};

/// The upload and download directories.
struct TransferDirectories {
  FixedString Upload;
  FixedString Download;  ///< kept, never used
};

/// Finds "Modem" and reads its five hexadecimal values.
ModemSettings ReadModemSettings(TextFile& control);

/// Finds "Log"; returns the activity log path.
FixedString ReadLogPath(TextFile& control, const DriveMap& drives);

/// Finds "Uploads", then "Downloads"; returns both directories.
TransferDirectories ReadTransferDirectories(TextFile& control,
                                            const DriveMap& drives);
