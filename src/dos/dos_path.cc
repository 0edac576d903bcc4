// dos_path.cc - the two ways through the drive map.
//
// The way in builds the POSIX path component by component inside the
// drive's root; once a component is missing, the ones below it cannot
// exist either and are kept as written without a look at the disk.
#include "dos/dos_path.h"

#include <cstring>

#include "platform/directory.h"
#include "platform/files.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperCase(a[i]) != UpperCase(b[i])) return false;
  }
  return true;
}

// What one directory listing found for one wanted name.
struct ComponentSearch {
  std::string_view Wanted;
  bool Exact = false;
  bool Found = false;
  FixedString Best;  ///< the first case-blind match in byte order
};

void Consider(ComponentSearch& search, std::string_view entry) {
  if (search.Exact || !SameIgnoringCase(entry, search.Wanted)) return;
  if (entry == search.Wanted) {
    search.Exact = true;
  } else if (search.Found && entry.compare(View(search.Best)) >= 0) {
    return;
  }
  Copy(search.Best, entry);
  search.Found = true;
}

// Several names looked up in one listing of their directory.
struct NameSearches {
  ComponentSearch* Searches;
  int Count;
};

void VisitEntry(const char* name, void* context) {
  const NameSearches& searches = *static_cast<NameSearches*>(context);
  for (int i = 0; i < searches.Count; ++i) {
    Consider(searches.Searches[i], std::string_view(name));
  }
}

// Looks each search's name up in the directory `path`; a directory that
// cannot be read finds nothing.
void SearchDirectory(const char* path, ComponentSearch* searches, int count) {
  NameSearches context{searches, count};
  SystemError ignored;
  if (!ListDirectory(path, VisitEntry, &context, ignored)) {
    for (int i = 0; i < count; ++i) searches[i].Found = false;
  }
}

// The name `component` has in the directory `directory`, found the way
// DOS finds it; false when there is none.
bool FindComponent(const FixedString& directory, std::string_view component,
                   FixedString& found) {
  char path[kFixedCapacity + 1];
  const std::string_view text = View(directory);
  if (text.empty()) {
    path[0] = '/';
    path[1] = '\0';
  } else {
    std::memcpy(path, text.data(), text.size());
    path[text.size()] = '\0';
  }
  ComponentSearch search;
  search.Wanted = component;
  SearchDirectory(path, &search, 1);
  if (!search.Found) return false;
  found = search.Best;
  return true;
}

// Cuts the last component off `path`, not below `rootLength`.
void DropLastComponent(FixedString& path, int rootLength) {
  const std::string_view text = View(path);
  const std::size_t slash = text.rfind('/');
  const int cut = slash == std::string_view::npos ? rootLength : int(slash);
  const int keep = cut < rootLength ? rootLength : cut;
  path = MakeFixed(Head(text, std::size_t(keep)));
}

// A path that starts with a drive letter and a colon, on a map with some
// drive mapped.
DosPathOutcome TranslateDrivePath(const DriveMap& map, std::string_view path,
                                  FixedString& posix) {
  const int drive = DriveOf(path);
  if (!map.Mapped[drive]) return DosPathOutcome::DriveNotMapped;

  FixedString result = map.Roots[drive];
  const int rootLength = Length(result);
  // Components below the deepest one that exists; they are not looked up.
  int missing = 0;
  std::string_view rest = Tail(path, 2);  // after the drive and its colon
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view component = Head(rest, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (Length(result) <= rootLength) return DosPathOutcome::OutsideDrive;
      DropLastComponent(result, rootLength);
      if (missing > 0) --missing;
      continue;
    }
    FixedString name;
    if (missing == 0 && FindComponent(result, component, name)) {
      Append(result, "/");
      Append(result, View(name));
    } else {
      ++missing;
      Append(result, "/");
      Append(result, component);
    }
    // A cut path would be another file; a ".." after it must not undo that.
    if (IsFull(result)) return DosPathOutcome::TooLong;
  }
  const bool finalSeparator = path.size() > 2 && IsSeparator(path.back());
  if (Length(result) == 0 || (finalSeparator && View(result).back() != '/')) {
    Append(result, "/");
  }
  if (IsFull(result)) return DosPathOutcome::TooLong;
  posix = result;
  return DosPathOutcome::Translated;
}

// A path without a drive letter, taken the way DOS takes it: "\OPUS\X.ZIP"
// on the drive of the current directory, "FILES\X.ZIP" inside it. The empty
// path and POSIX paths ("/srv/x") stay as they are; with the current
// directory on no mapped drive, so does a relative path without a "\",
// while one with a "\" has no drive to be on.
DosPathOutcome TranslateRelativePath(const DriveMap& map, std::string_view path,
                                     FixedString& posix) {
  if (path.empty() || path[0] == '/') return DosPathOutcome::NotDosPath;
  // "1:\x" is no drive: the name is taken as it stands, as ever.
  if (path.size() >= 2 && path[1] == ':') return DosPathOutcome::NotDosPath;
  const std::string_view current = View(map.CurrentDirectory);
  if (current.empty()) {
    return path.find('\\') == std::string_view::npos
               ? DosPathOutcome::NotDosPath
               : DosPathOutcome::DriveNotMapped;
  }
  // "C:" alone in front of a path from the root, the whole "C:\OPUS\NODE1\"
  // in front of any other; each part is shorter than a FixedString.
  const std::string_view base = path[0] == '\\' ? Head(current, 2) : current;
  char full[2 * kFixedCapacity];
  std::memcpy(full, base.data(), base.size());
  std::memcpy(full + base.size(), path.data(), path.size());
  return TranslateDrivePath(
      map, std::string_view(full, base.size() + path.size()), posix);
}

}  // namespace

DosPathOutcome TranslateDosPath(const DriveMap& map, std::string_view path,
                                FixedString& posix) {
  if (!map.AnyMapped) return DosPathOutcome::NotDosPath;
  if (DriveOf(path) < 0) return TranslateRelativePath(map, path, posix);
  return TranslateDrivePath(map, path, posix);
}

namespace {

// The map with each root that can be resolved named as the system names
// it: a root named through a symbolic link (a link to the node's parent, or
// a path through one) as the directory it reaches.
DriveMap ResolvedRoots(const DriveMap& map) {
  DriveMap resolved = map;
  for (int drive = 0; drive < kDriveCount; ++drive) {
    if (!map.Mapped[drive]) continue;
    const std::string_view root = View(map.Roots[drive]);
    char name[kFixedCapacity + 2];
    std::memcpy(name, root.empty() ? "/" : root.data(),
                root.empty() ? 1 : root.size());
    name[root.empty() ? 1 : root.size()] = '\0';
    char physical[kFixedCapacity + 1];
    SystemError error;
    std::string_view kept;
    if (!ResolvePath(name, physical, sizeof physical, error) ||
        ParseDriveRoot(physical, kept) != RootFault::None ||
        kept.size() > std::size_t(kLongestDriveRoot))
      continue;
    resolved.Roots[drive] = MakeFixed(kept);
  }
  return resolved;
}

}  // namespace

void SetDosCurrentDirectory(DriveMap& map, std::string_view posixDirectory) {
  FixedString dos;
  map.CurrentDirectory = MakeFixed("");
  // The directory the driver runs in is the system's own name for it, with
  // no link in it: the roots are compared with it as written and, failing
  // that, resolved.
  if (DosFormOf(map, posixDirectory, dos) != DosFormOutcome::Converted &&
      DosFormOf(ResolvedRoots(map), posixDirectory, dos) !=
          DosFormOutcome::Converted)
    return;
  if (View(dos).back() != '\\') Append(dos, "\\");
  if (!IsFull(dos)) map.CurrentDirectory = dos;
}

void FindInCurrentDirectory(const DriveMap& map, FixedString* names,
                            int count) {
  if (!map.AnyMapped || count <= 0 || count > kMostNamesFoundAtOnce) return;
  ComponentSearch searches[kMostNamesFoundAtOnce];
  for (int i = 0; i < count; ++i) searches[i].Wanted = View(names[i]);
  SearchDirectory(".", searches, count);
  for (int i = 0; i < count; ++i) {
    if (searches[i].Found) names[i] = searches[i].Best;
  }
}

DosFormOutcome DosFormOf(const DriveMap& map, std::string_view posix,
                         FixedString& dos) {
  if (!map.AnyMapped) return DosFormOutcome::NotUnderRoot;
  int best = -1;
  for (int drive = 0; drive < kDriveCount; ++drive) {
    if (!map.Mapped[drive]) continue;
    const std::string_view root = View(map.Roots[drive]);
    if (!IsUnderRoot(posix, root)) continue;
    if (best < 0 || int(root.size()) > Length(map.Roots[best])) best = drive;
  }
  if (best < 0) return DosFormOutcome::NotUnderRoot;

  // The drive, the colon, and room for every character of the rest.
  char form[kFixedCapacity + 3];
  int length = 0;
  form[length++] = char('A' + best);
  form[length++] = ':';
  const std::string_view rest =
      Tail(posix, std::size_t(Length(map.Roots[best])));
  for (const char c : rest) {
    if (length >= kFixedCapacity) return DosFormOutcome::TooLong;
    if (c != '/') {
      form[length++] = UpperCase(c);
    } else if (form[length - 1] != '\\') {
      form[length++] = '\\';
    }
  }
  if (length == 2) form[length++] = '\\';
  if (length >= kFixedCapacity) return DosFormOutcome::TooLong;
  dos = MakeFixed(std::string_view(form, std::size_t(length)));
  return DosFormOutcome::Converted;
}
