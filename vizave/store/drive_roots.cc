// drive_roots.cc - reading the drive roots and placing a directory.
#include "store/drive_roots.h"

#include <cstdlib>
#include <string_view>

#include "common/drive_root.h"

namespace vizave {

// Collects the drive roots from the environment and tells whether a directory lies under one of
// them. ReadDriveRoots fills, in drive order, the list that LiesUnderARoot takes; at a value that
// does not parse it stops, and the roots read before it stay in the list.
bool ReadDriveRoots(std::vector<std::string>& roots, std::string& error) {
  roots.clear();
  for (int drive = 0; drive < kDriveCount; ++drive) {
    const DriveVariableName name = DriveVariableOf(drive);
    const char* value = std::getenv(name.Chars);
    if (value == nullptr || value[0] == '\0') continue;
    std::string_view root;
    const RootFault fault = ParseDriveRoot(value, root);
    if (fault != RootFault::None) {
      error = "drive " + std::string(RootFaultText(fault)) + " (" + name.Chars +
              "=" + value + ")";
      return false;
    }
    roots.emplace_back(root);
  }
  return true;
}

bool LiesUnderARoot(const std::string& dir,
                    const std::vector<std::string>& roots) {
  // An empty or relative path is under no root, whatever the list holds.
  if (dir.empty() || dir[0] != '/') return false;
  for (const std::string& root : roots) {
    if (IsUnderRoot(dir, root)) return true;
  }
  return false;
}

}  // namespace vizave
