// drive_map.cc - the drive map, read from the environment.
#include "dos/drive_map.h"

#include "platform/process.h"
#include "text/failure.h"

// A root must leave room for at least one component after it.
static_assert(kLongestDriveRoot == kFixedCapacity - 2);

// Mapped and AnyMapped have no initialisers, so each is set here before anything reads it.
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
  // 'c' and 'C' both give 2; '1' gives -16 and is refused before it can index the arrays.
  const int drive = UpperCase(letter) - 'A';
  if (drive < 0 || drive >= kDriveCount) return RootFault::NotAbsolute;
  // `root` is both input and result: from here on it is the part to keep. The map is written only
  // after this check, so a fault leaves it unchanged.
  const RootFault fault = ParseDriveRoot(root, root);
  if (fault != RootFault::None) return fault;
  Copy(map.Roots[drive], root);
  map.Mapped[drive] = true;
  map.AnyMapped = true;
  return RootFault::None;
}

DriveMap ReadDriveMap() {
  DriveMap map = EmptyDriveMap();
  for (int drive = 0; drive < kDriveCount; ++drive) {
    const DriveVariableName name = DriveVariableOf(drive);
    const char* value = EnvironmentValue(name.Chars);
    // An empty variable counts as unset, not as a faulty root.
    if (value == nullptr || value[0] == '\0') continue;
    const RootFault fault = MapDrive(map, char('A' + drive), value);
    if (fault == RootFault::None) continue;
    // Rebuilds the setting as NAME=value for the failure text.
    FixedString variable = MakeFixed(name.Chars);
    Append(variable, "=");
    Append(variable, value);
    Fail("Drive", RootFaultText(fault), View(variable));
  }
  return map;
}

int DriveOf(std::string_view path) {
  // The length test comes first, so an empty or one-character path is never indexed.
  if (path.size() < 2 || path[1] != ':') return -1;
  const char letter = UpperCase(path[0]);
  if (letter < 'A' || letter > 'Z') return -1;
  return letter - 'A';
}
