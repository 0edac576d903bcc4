// keyword_search.h - finding a keyword of the control file and its value.
//
// The control file is a stream of items; a keyword is an item that
// matches it whole, in any letter case. A search reads forward from where
// the previous one stopped and ends at the end of the file at the latest.
#pragma once

#include <string_view>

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
