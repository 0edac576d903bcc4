// dos_names.h - the DOS 8.3 names uploads get in a directory OPUS sees.
//
// Pure text procedures: no file system access. When the upload directory
// lies under a mapped drive, an upload is stored under a name DOS can
// show as it stands, so the name the driver reports is the one OPUS opens.
#pragma once

#include <string>

namespace vizave {

/// Characters in a DOS name's base and in its extension at most.
constexpr std::size_t kDosBaseBytes = 8;
constexpr std::size_t kDosExtensionBytes = 3;

/// A DOS name in its two parts: upper case, only characters DOS allows.
struct DosName {
  std::string Base;       ///< 1 to 8 characters
  std::string Extension;  ///< 0 to 3 characters, without the dot
};

/// The DOS name for an upload the caller sent as `sent`: leading dots and
/// blanks dropped, the extension after the last dot; letters upper-cased,
/// digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~ kept, blanks and the other
/// dots dropped, every other byte '_'; base cut to 8, extension to 3. A
/// base that names a DOS device (CON, NUL, COM1 ...) gets a '_' added, as
/// DOS would open the device instead of the file; an empty base becomes
/// "UPLOAD".
DosName MakeDosName(const std::string& sent);

/// The name as text: "BASE.EXT", or "BASE" without an extension. With a
/// suffix n above 0 the base is cut so that "~n" fits its 8 characters:
/// "OLDFIL~1.ZIP".
std::string DosNameText(const DosName& name, int suffix);

/// A random form for when every numbered one is taken: the base's first
/// character, '~' and six random letters or digits, and the extension:
/// "O~K3F9A0.ZIP".
std::string RandomDosNameText(const DosName& name);

/// `name` with the letters a to z upper-cased: equal for names DOS sees
/// as one.
std::string UpperDosName(const std::string& name);

/// True when DOS sees `a` and `b` as one name: equal with the letters
/// a to z compared upper-cased.
bool SameDosName(const std::string& a, const std::string& b);

}  // namespace vizave
