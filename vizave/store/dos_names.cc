// dos_names.cc - making DOS 8.3 names from the names callers send.
//
// Works on bytes: a multi-byte character becomes several '_'. The device
// names are those DOS opens as devices whatever the extension.
#include "store/dos_names.h"

#include <cstring>
#include <random>

namespace vizave {
namespace {

// Turns a sent name into a base and an extension that fit 8.3, renders the pair as text in plain,
// numbered or random form, and compares names without regard to ASCII letter case. MakeDosName
// yields the DosName that both text procedures take; they rework only the base and rely on its
// parts being cleaned and cut already.
constexpr const char* kDeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "CLOCK$", "COM1", "COM2", "COM3",
    "COM4", "COM5", "COM6", "COM7", "COM8",   "COM9", "LPT1", "LPT2",
    "LPT3", "LPT4", "LPT5", "LPT6", "LPT7",   "LPT8", "LPT9"};

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool IsKeptAsItIs(unsigned char c) {
  // strchr also finds the string's own terminator, so a zero byte has to be ruled out first; it
  // then becomes '_'.
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr);
}

// `part` in DOS characters, cut to `limit`.
std::string DosPart(const std::string& part, std::size_t limit) {
  std::string result;
  for (char c : part) {
    // The limit counts characters kept, not characters read, so skipped blanks and dots use up no
    // room.
    if (result.size() == limit) break;
    if (c == ' ' || c == '.') continue;
    const char upper = Upper(c);
    result.push_back(IsKeptAsItIs(static_cast<unsigned char>(upper)) ? upper
                                                                     : '_');
  }
  return result;
}

// The comparison is exact, so `base` must be upper-cased already, as DosPart leaves it.
bool IsDeviceName(const std::string& base) {
  for (const char* device : kDeviceNames) {
    if (base == device) return true;
  }
  return false;
}

}  // namespace

DosName MakeDosName(const std::string& sent) {
  std::string name = sent;
  // Leading dots go before the last dot is looked for: ".profile" gives the base "PROFILE", not an
  // empty base with the extension "PRO".
  const std::size_t start = name.find_first_not_of(". ");
  name.erase(0, start == std::string::npos ? name.size() : start);
  const std::size_t dot = name.rfind('.');
  DosName dos;
  if (dot == std::string::npos) {
    dos.Base = DosPart(name, kDosBaseBytes);
  } else {
    dos.Base = DosPart(name.substr(0, dot), kDosBaseBytes);
    dos.Extension = DosPart(name.substr(dot + 1), kDosExtensionBytes);
  }
  if (dos.Base.empty()) dos.Base = "UPLOAD";
  // The longest device name has six characters, so the added '_' still fits in eight.
  if (IsDeviceName(dos.Base)) dos.Base += '_';
  return dos;
}

std::string DosNameText(const DosName& name, int suffix) {
  std::string base = name.Base;
  if (suffix > 0) {
    const std::string tail = "~" + std::to_string(suffix);
    // For suffix 12 the tail "~12" leaves room for five characters, so "LETTER" becomes
    // "LETTE~12".
    const std::size_t room =
        tail.size() < kDosBaseBytes ? kDosBaseBytes - tail.size() : 0;
    if (base.size() > room) base.resize(room);
    base += tail;
  }
  return name.Extension.empty() ? base : base + "." + name.Extension;
}

std::string RandomDosNameText(const DosName& name) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string base = name.Base.substr(0, 1) + "~";
  while (base.size() < kDosBaseBytes)
    base += kChars[random() % (sizeof kChars - 1)];
  return name.Extension.empty() ? base : base + "." + name.Extension;
}

std::string UpperDosName(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = Upper(c);
  return upper;
}

bool SameDosName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

}  // namespace vizave
