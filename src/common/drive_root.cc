// drive_root.cc - the drive-root rule.
#include "common/drive_root.h"

DriveVariableName DriveVariableOf(int drive) {
  DriveVariableName name{};
  int length = 0;
  for (const char c : kDriveVariablePrefix) {
    // The prefix array's own NUL is skipped; copied, it would end the name before the drive
    // letter.
    if (c != '\0') name.Chars[length++] = c;
  }
  name.Chars[length++] = char('A' + drive);
  name.Chars[length] = '\0';
  return name;
}

RootFault ParseDriveRoot(std::string_view value, std::string_view& root) {
  if (value.empty() || value[0] != '/') return RootFault::NotAbsolute;
  while (!value.empty() && value.back() == '/') value.remove_suffix(1);
  // Measured once the final slashes are gone, so 178 characters and a "/" still pass, and "/"
  // alone is "" by now.
  if (int(value.size()) > kLongestDriveRoot) return RootFault::TooLong;
  root = value;
  return RootFault::None;
}

std::string_view RootFaultText(RootFault fault) {
  switch (fault) {
    case RootFault::None:
      return {};
    case RootFault::NotAbsolute:
      return "root not absolute";
    case RootFault::TooLong:
      return "root too long";
  }
  return {};
}

bool IsUnderRoot(std::string_view path, std::string_view root) {
  // A path shorter than the root fails here, since substr stops at the path's end.
  if (path.substr(0, root.size()) != root) return false;
  // The empty root is "/" itself: every absolute path lies under it.
  if (root.empty()) return !path.empty() && path[0] == '/';
  // Equal sizes are tested first: only a longer path has a character of its own at root.size().
  return path.size() == root.size() || path[root.size()] == '/';
}
