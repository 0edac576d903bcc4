// log_item.cc - marks the bytes that would split a transfer-log item.
//
// Works on bytes: a multi-byte character is kept as it is, since none of
// its bytes ends an item.
#include "log/log_item.h"

#include "common/dos_text.h"

namespace vizave {

bool SplitsLogItem(const std::string& name) {
  for (char c : name) {
    if (EndsItem(c)) return true;
  }
  return false;
}

std::string LogSafeName(const std::string& name) {
  std::string safe = name;
  for (char& c : safe) {
    if (EndsItem(c)) c = '_';
  }
  return safe;
}

}  // namespace vizave
