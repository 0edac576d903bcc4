// fuzz_dos_path.cc - DOS paths through the drive map against a reference of
// the rules, and the DOS form of each translated path.
//
// Drive C: is mapped to a directory that does not exist, so no component
// is found and each is kept as written: the reference then decides the
// whole outcome lexically, a way of its own (a vector of components).
// Paths without a drive letter are taken from the node directory C:\NODE.
// Every translated path lies under its root with no "." or ".." left in
// it, and its DOS form is the drive, ":" and the upper-cased components.
// Any disagreement is a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_path.h"
#include "fuzz_support.h"

namespace {

constexpr char kRoot[] = "/zapta-fuzz-no-such-root";

struct Reference {
  DosPathOutcome Outcome;
  std::string Posix;
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// The node directory the driver runs in, C:\NODE: relative paths are taken
// from there.
constexpr char kNode[] = "/node";
constexpr char kNodeDos[] = "C:\\NODE\\";

Reference DrivePathTranslation(std::string_view path);

Reference ReferenceTranslation(std::string_view path) {
  const bool driveLetter = path.size() >= 2 && path[1] == ':' &&
                           Upper(path[0]) >= 'A' && Upper(path[0]) <= 'Z';
  if (driveLetter) return DrivePathTranslation(path);
  if (path.empty() || path[0] == '/' || (path.size() >= 2 && path[1] == ':')) {
    return {DosPathOutcome::NotDosPath, ""};
  }
  const std::string base = path[0] == '\\' ? "C:" : kNodeDos;
  return DrivePathTranslation(base + std::string(path));
}

Reference DrivePathTranslation(std::string_view path) {
  if (Upper(path[0]) != 'C') return {DosPathOutcome::DriveNotMapped, ""};
  std::vector<std::string> components;
  std::string built = kRoot;
  std::string component;
  const std::string rest(path.substr(2));
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && !IsSeparator(rest[i])) {
      component += rest[i];
      continue;
    }
    if (component == "..") {
      if (components.empty()) return {DosPathOutcome::OutsideDrive, ""};
      components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    component.clear();
    built = kRoot;
    for (const std::string& c : components) built += "/" + c;
    if (built.size() >= std::size_t(kFixedCapacity)) {
      return {DosPathOutcome::TooLong, ""};
    }
  }
  if (path.size() > 2 && IsSeparator(path.back())) built += "/";
  if (built.size() >= std::size_t(kFixedCapacity)) {
    return {DosPathOutcome::TooLong, ""};
  }
  return {DosPathOutcome::Translated, built};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view path(reinterpret_cast<const char*>(data), size);
  // A control-file item ends at a NUL and holds fewer than 180 characters.
  path = path.substr(0, path.find('\0'));
  if (path.size() >= std::size_t(kFixedCapacity)) {
    path = path.substr(0, kFixedCapacity - 1);
  }
  DriveMap map = EmptyDriveMap();
  MapDrive(map, 'C', kRoot);
  SetDosCurrentDirectory(map, std::string(kRoot) + kNode);
  if (std::string_view(View(map.CurrentDirectory)) != kNodeDos) {
    fuzz::Broken("the node directory has another DOS form",
                 std::string(View(map.CurrentDirectory)));
  }

  FixedString posix = MakeFixed("");
  const DosPathOutcome outcome = TranslateDosPath(map, path, posix);
  const Reference reference = ReferenceTranslation(path);
  if (outcome != reference.Outcome) {
    fuzz::Broken("the outcome differs from the rules", std::string(path));
  }
  if (outcome != DosPathOutcome::Translated) return 0;
  if (View(posix) != reference.Posix) {
    fuzz::Broken("the POSIX path differs from the rules",
                 std::string(path) + " | " + std::string(View(posix)));
  }

  FixedString dos;
  if (DosFormOf(map, View(posix), dos) != DosFormOutcome::Converted) {
    fuzz::Broken("a translated path has no DOS form", std::string(path));
  }
  std::string expected = "C:";
  for (char c : reference.Posix.substr(sizeof kRoot - 1)) {
    expected += c == '/' ? '\\' : Upper(c);
  }
  if (expected == "C:") expected += '\\';
  if (View(dos) != expected) {
    fuzz::Broken("the DOS form differs from the rules",
                 std::string(path) + " | " + std::string(View(dos)));
  }
  // The DOS form leads back to the same place, in upper case.
  FixedString again;
  if (TranslateDosPath(map, View(dos), again) != DosPathOutcome::Translated) {
    fuzz::Broken("a DOS form does not translate", std::string(View(dos)));
  }
  std::string upper = reference.Posix;
  for (std::size_t i = sizeof kRoot - 1; i < upper.size(); ++i) {
    upper[i] = Upper(upper[i]);
  }
  if (upper.size() == sizeof kRoot - 1) upper += '/';
  if (View(again) != upper) {
    fuzz::Broken("the DOS form leads elsewhere",
                 std::string(View(dos)) + " | " + std::string(View(again)));
  }
  return 0;
}
