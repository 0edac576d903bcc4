// keyword_search.h - finding a keyword of the control file and its value.
//
// The control file is a stream of items; a keyword is an item that
// matches it whole, in any letter case. A search reads forward from where
// the previous one stopped and ends at the end of the file at the latest.
#pragma once

#include <string_view>

#include "dos/drive_map.h"
#include "text/fixed_string.h"
#include "text/text_file.h"

/// Reads items until one matches `keyword`; a Ctrl-Z byte does not end the
/// search. At the end of the file the run ends: "<keyword> : keyword not
/// found", exit code 1.
void FindKeyword(TextFile& control, std::string_view keyword);

/// Reads the next item as the name or path that `word` introduces. A name
/// that fills its FixedString may have been cut, and one with a NUL byte
/// in it would be cut at the NUL; either would be another file, so the run
/// ends with "<word> : name too long (<name>)" or "<word> : name holds a
/// NUL byte (<name>)", exit code 1.
FixedString ReadNameItem(TextFile& control, std::string_view word);

/// ReadNameItem, then the drive map: a path with a drive letter and a colon
/// comes back as the POSIX path on its mapped drive. When some drive is
/// mapped, the run ends with "<word> : path outside its drive (<path>)"
/// for a ".." above the drive's root, "<word> : drive not mapped (<path>)"
/// for a drive that is not, and "<word> : name too long (<path>)" for a
/// POSIX path that would not be held whole. Any other path is taken as it
/// is.
FixedString ReadPathItem(TextFile& control, std::string_view word,
                         const DriveMap& drives);
