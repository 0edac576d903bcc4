// transfer_status.h - what each status letter of the transfer log means.
//
// One table holds, for every letter the engine writes, the text the
// activity log shows for it, whether the file counts as transferred in
// the result file, and whether an upload's activity line names it. The
// transfer log's reader looks a record's letter up here, once; both
// reports take what the record carries.
#pragma once

#include <string_view>

/// What one status letter stands for.
struct TransferStatus {
  std::string_view ActivityText;  ///< the activity line's tail, blank first
  char Letter;                    ///< upper case, as the reader stores it
  bool Completed;                 ///< reported in the result file
  bool UploadNamed;               ///< an upload's activity line names the file
};

/// The meaning of `letter`. A letter the table does not know is a
/// completed transfer with an empty ActivityText: its activity line shows
/// a blank and the letter itself, after the file's name.
TransferStatus StatusOf(char letter);
