// names.h - file names as the engine stores them, and path text.
//
// Pure text procedures: no file system access. An upload name comes from
// the caller and is untrusted. Its room is the store's, for the upload
// names; the path text at the end (JoinPath, BaseName, MakeAbsolute) is
// used by the sessions as well. A name as one item of the transfer log is
// the log's rule (log/log_item.h).
#pragma once

#include <string>

namespace vizave {

/// The name an upload is stored under: every blank, control character
/// (below 0x20 and 0x7F), byte above 0x7F, '/' and '\\' becomes '_';
/// leading dots are dropped; the result is cut to kUploadNameMaxBytes; an
/// empty result becomes "upload". Never contains a path separator, never
/// starts with a dot, never is "." or "..".
std::string CleanUploadName(const std::string& sent);

/// `clean` shortened, when it must be, to at most `room` bytes (at least
/// one): the end of the name from its last dot (at most 16 bytes) is kept,
/// the part before it cut.
std::string FitUploadName(const std::string& clean, std::size_t room);

/// dir + "/" + name, without doubling a slash dir already ends with.
std::string JoinPath(const std::string& dir, const std::string& name);

/// What follows the last '/' of a path, or the path itself: the name a
/// file is offered under (the caller is told no directory), and a sent
/// name with every directory part dropped ("../../x", "/etc/x" and "sub/x"
/// are all "x").
std::string BaseName(const std::string& path);

/// path itself when absolute, else JoinPath(cwd, path). No normalising.
std::string MakeAbsolute(const std::string& cwd, const std::string& path);

}  // namespace vizave
