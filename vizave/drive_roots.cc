// drive_roots.cc - reading the drive roots and placing a directory.
#include "drive_roots.h"

#include <cstdlib>

namespace vizave {
namespace {

std::string WithoutFinalSlashes(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::vector<std::string> DriveRootsFromEnvironment() {
  std::vector<std::string> roots;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string variable = std::string("ZAPTA_DRIVE_") + letter;
    const char* value = std::getenv(variable.c_str());
    // Unset, empty and relative values are all passed over.
    if (value == nullptr || value[0] != '/') continue;
    // A value of "/" is kept as an empty root, which LiesUnderARoot matches against every absolute
    // path.
    roots.push_back(WithoutFinalSlashes(value));
  }
  return roots;
}

bool LiesUnderARoot(const std::string& dir,
                    const std::vector<std::string>& roots) {
  const std::string path = WithoutFinalSlashes(dir);
  if (dir.empty() || dir[0] != '/') return false;
  for (const std::string& root : roots) {
    if (path.compare(0, root.size(), root) != 0) continue;
    // The prefix must end at a path boundary: root "/srv/c" takes "/srv/c" and "/srv/c/up" but not
    // "/srv/cd".
    if (path.size() == root.size() || path[root.size()] == '/') return true;
  }
  return false;
}

}  // namespace vizave
