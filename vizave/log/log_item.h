// log_item.h - a file name as one item of the transfer log.
//
// The driver splits a log line at blanks, tabs, line ends and Ctrl-Z
// (common/dos_text.h): a name that holds one of them would read as
// several items. A sent file's name is checked before it is offered (one
// that would split is not sent); an upload's stored path is made one item
// when its line is formatted. Pure text, no file system access.
#pragma once

#include <string>

namespace vizave {

/// True when `name` holds a byte that would split it into several items
/// of the transfer log: a blank, a tab, CR, LF or Ctrl-Z.
bool SplitsLogItem(const std::string& name);

/// The same name as one transfer-log item: each byte SplitsLogItem looks
/// for becomes '_'; everything else, control characters too, is kept.
std::string LogSafeName(const std::string& name);

}  // namespace vizave
