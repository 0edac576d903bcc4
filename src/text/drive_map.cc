// drive_map.cc - the drive map, read from the environment.
#include "text/drive_map.h"

#include "platform/process.h"
#include "text/failure.h"

namespace {

// A root must leave room for at least one component after it.
constexpr int kLongestRoot = kFixedCapacity - 2;

}  // namespace

DriveMap EmptyDriveMap() {
  DriveMap map;
  for (int drive = 0; drive < kDriveCount; ++drive) {
    map.Roots[drive] = MakeFixed("");
    map.Mapped[drive] = false;
  }
  map.AnyMapped = false;
  map.CurrentDirectory = MakeFixed("");
  return map;
}

RootFault MapDrive(DriveMap& map, char letter, std::string_view root) {
  const int drive = UpperCase(letter) - 'A';
  if (drive < 0 || drive >= kDriveCount) return RootFault::NotAbsolute;
  if (root.empty() || root[0] != '/') return RootFault::NotAbsolute;
  while (!root.empty() && root.back() == '/') root.remove_suffix(1);
  if (int(root.size()) > kLongestRoot) return RootFault::TooLong;
  Copy(map.Roots[drive], root);
  map.Mapped[drive] = true;
  map.AnyMapped = true;
  return RootFault::None;
}

DriveMap ReadDriveMap() {
  DriveMap map = EmptyDriveMap();
  for (int drive = 0; drive < kDriveCount; ++drive) {
    FixedString variable = MakeFixed(kDriveVariablePrefix);
    const char letter = char('A' + drive);
    Append(variable, std::string_view(&letter, 1));
    // The variable's name is far shorter than the capacity, so it ends
    // with a NUL.
    const char* value = EnvironmentValue(variable.Chars);
    if (value == nullptr || value[0] == '\0') continue;
    const RootFault fault = MapDrive(map, letter, value);
    if (fault == RootFault::None) continue;
    Append(variable, "=");
    Append(variable, value);
    Fail("Drive",
         fault == RootFault::TooLong ? "root too long" : "root not absolute",
         View(variable));
  }
  return map;
}

int DriveOf(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return -1;
  const char letter = UpperCase(path[0]);
  if (letter < 'A' || letter > 'Z') return -1;
  return letter - 'A';
}

bool IsUnderRoot(std::string_view path, std::string_view root) {
  if (Head(path, root.size()) != root) return false;
  // The empty root is "/" itself: every absolute path lies under it.
  if (root.empty()) return !path.empty() && path[0] == '/';
  return path.size() == root.size() || path[root.size()] == '/';
}
