// result_file.h - the result file and activity lines from the transfer log.
//
// The result file tells OPUS which files were transferred: one CR LF line
// per completed record, "Sent <name> <size>" or "Got <name> <size>", in the
// order of the transfer log.
#pragma once

#include "common/direction.h"
#include "dos/drive_map.h"
#include "text/fixed_string.h"

/// Creates (or empties) the result file `resultFile`; then, when the
/// transfer log `transferLog` exists, writes for each of its records the
/// result line (only for a completed status, transfer_status.h) and the
/// activity line (for every record, to `logPath`). The verb is "Sent " for
/// a send, "Got " for a get; for neither the line is a blank and the size
/// alone. Each line is one write. The
/// result file exists afterwards even when no record was completed; file
/// errors, a missing activity log among them, end the program through the
/// text layer's failure path with the lines written so far kept. A file
/// name under a root of `drives` is written in DOS form in both lines
/// ("C:\OPUS\FILES\DEMO.ZIP"); one whose DOS form would not be held whole
/// is written as the engine gave it, so a completed file is always
/// reported.
void ProcessTransferLog(const FixedString& resultFile,
                        const FixedString& transferLog, Direction direction,
                        const FixedString& logPath, const DriveMap& drives);
