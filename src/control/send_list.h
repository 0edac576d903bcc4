// send_list.h - the control file's transfer entries and the send list.
//
// The entries come after the sections control_reader.h reads. The first
// entry's keyword decides the task's direction, here and nowhere else; a
// name that may have been cut ends the run on the failure path ("Send :
// name too long (<name>)"), exit code 1. Each name goes through the drive
// map as the paths of control_reader.h do.
#pragma once

#include "common/direction.h"
#include "dos/drive_map.h"
#include "text/fixed_string.h"
#include "text/text_file.h"

/// One transfer entry: its keyword, the direction it names, and the file
/// name after it.
struct TransferEntry {
  FixedString Keyword;  ///< "Send" or "Get" as read; else the last item read
  Direction Way;        ///< what Keyword names (in any letter case), found
                        ///< once as the keyword is read; Neither for none
  FixedString Name;     ///< empty when the file ended before a name
};

/// Reads up to the next "Send" or "Get" keyword, the name after it, and
/// skips the rest of that line. True when a keyword was found; false at
/// the end of the file, with entry.Keyword the last item read.
bool ReadTransferEntry(TextFile& control, TransferEntry& entry,
                       const DriveMap& drives);

/// Erases an old send list `sendList`, reads the transfer entries and,
/// when the first is "Send", writes every entry's name (later "Get" ones
/// too) into a new send list, one per CR LF line. Returns the direction the
/// first entry's keyword names (in any letter case); Neither when the file
/// has no entry. This is the one place the direction is decided.
Direction WriteSendList(TextFile& control, const FixedString& sendList,
                        const DriveMap& drives);
