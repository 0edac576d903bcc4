// line_text.cc - safe names, durations and the fitting of a display line.
//
// Every figure is built whole before it is placed; fitting only chooses
// among whole forms of a line and shortens the name, so a narrow screen
// can never show "complete in 0:0".
#include "display/line_text.h"

namespace vizave::display {
namespace {

constexpr char kSeparator[] = "  ";
constexpr std::size_t kSeparatorSize = sizeof kSeparator - 1;
// A name is not cut shorter than this while a field could give way.
constexpr std::size_t kShortestName = 8;
// The least a cut name may keep: one character and the cut mark.
constexpr std::size_t kLeastName = 2;

// The columns a field of `size` takes after a separator (none when empty).
std::size_t Joined(std::size_t size) {
  return size == 0 ? 0 : kSeparatorSize + size;
}

// The line itself, the name cut to `nameRoom` columns.
std::string Compose(const std::string& head, const std::string& name,
                    std::size_t nameRoom, const std::string& rest) {
  std::string line = head;
  if (!name.empty() && nameRoom > 0) {
    line += kSeparator;
    if (name.size() <= nameRoom) {
      line += name;
    } else {
      line.append(name, 0, nameRoom - 1);
      line += kCutMark;
    }
  }
  if (!rest.empty()) line += kSeparator + rest;
  return line;
}

}  // namespace

std::string ShownName(const std::string& name) {
  std::string shown = name;
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) c = '?';
  }
  return shown;
}

std::string Duration(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = seconds / 60 % 60;
  const std::int64_t rest = seconds % 60;
  auto two = [](std::int64_t v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
  };
  if (hours > 0)
    return std::to_string(hours) + ":" + two(minutes) + ":" + two(rest);
  return std::to_string(minutes) + ":" + two(rest);
}

std::string FileNumber(std::size_t number, std::size_t batch) {
  std::string text = "file " + std::to_string(number);
  if (batch > 0) text += "/" + std::to_string(batch);
  return text;
}

std::size_t Room(int width) {
  return width > 1 ? static_cast<std::size_t>(width - 1) : 0;
}

std::string FitLine(const std::string& head, const std::string& name,
                    const std::vector<std::string>& rests, std::size_t room) {
  if (head.size() > room) return {};
  const std::size_t wanted =
      name.size() < kShortestName ? name.size() : kShortestName;
  for (const std::string& rest : rests) {
    const std::size_t fixed = head.size() + Joined(rest.size());
    if (fixed + Joined(wanted) <= room)
      return Compose(head, name, room - fixed - Joined(wanted) + wanted, rest);
  }
  // No field left to give way: the name is cut shorter, then left out.
  const std::string barest = rests.empty() ? std::string() : rests.back();
  const std::size_t fixed = head.size() + Joined(barest.size());
  const std::size_t least = name.size() < kLeastName ? name.size() : kLeastName;
  if (least > 0 && fixed + kSeparatorSize + least <= room)
    return Compose(head, name, room - fixed - kSeparatorSize, barest);
  if (fixed <= room) return Compose(head, {}, 0, barest);
  return head;
}

std::string FitFirst(const std::vector<std::string>& forms, std::size_t room) {
  for (const std::string& form : forms)
    if (form.size() <= room) return form;
  return {};
}

}  // namespace vizave::display
