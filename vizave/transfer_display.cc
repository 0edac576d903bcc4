// transfer_display.cc - composing the display's lines.
//
// Every line is fitted to the screen's width, so redrawing it with a CR
// never wraps onto a second row: the name gives way first.
#include "transfer_display.h"

namespace vizave {
namespace {

// Turns a transfer tracker's state into the text that redraws one terminal row. DisplayFrame first
// gives each ended file a last line on a row of its own, then redraws the file in flight;
// DisplayEnd closes whatever is left. Both walk the tracker's files through state.Ended, which is
// at once the count of files closed and the index of the current one. The returned string is for
// the caller to write out.
constexpr std::int64_t kNanosPerSecond = 1000000000;
constexpr std::int64_t kNanosPerMilli = 1000000;
// Clears the tail that a longer earlier line would leave on the row after the CR.
constexpr char kEraseToEnd[] = "\033[K";
constexpr std::size_t kShortestName = 8;

// Characters per second over `nanos`; 0 before any time has passed.
std::uint64_t Cps(std::uint64_t bytes, std::int64_t nanos) {
  if (nanos <= 0) return 0;
  // Floating point, as bytes times a billion would overflow 64 bits past about 18 GB. 3000 bytes
  // in 1.5 seconds give 2000.
  const long double rate = static_cast<long double>(bytes) * kNanosPerSecond /
                           static_cast<long double>(nanos);
  return static_cast<std::uint64_t>(rate);
}

// "file 1/2  <name>  <rest>", the name cut (ending in '~') so the whole
// fits in width - 1 columns; a screen too narrow even so gets it cut.
std::string Fit(const std::string& number, const std::string& name,
                const std::string& rest, int width) {
  const std::size_t room = width > 1 ? static_cast<std::size_t>(width - 1) : 0;
  const std::size_t fixed = number.size() + 2 + 2 + rest.size();
  std::string shown = ShownName(name);
  // At width 80 room is 79; with "file 1/2" and "skipped" fixed is 19, so the name gets 60 columns
  // and a longer one keeps 59 characters plus '~'. The test keeps the unsigned subtraction from
  // wrapping.
  std::size_t nameRoom = room > fixed ? room - fixed : 0;
  if (nameRoom < kShortestName) nameRoom = kShortestName;
  if (shown.size() > nameRoom) {
    shown.resize(nameRoom - 1);
    shown += '~';
  }
  std::string line = number + "  " + shown + "  " + rest;
  if (line.size() > room) line.resize(room);
  return line;
}

std::string Counts(std::uint64_t seen, std::uint64_t total) {
  return std::to_string(seen) + "/" + std::to_string(total) + " bytes";
}

}  // namespace

std::string ShownName(const std::string& name) {
  std::string shown;
  // Unsigned, so that bytes from 0x80 up fail the range test instead of turning negative. Each
  // byte yields one printable character, which lets Fit count size() as columns.
  for (const unsigned char c : name)
    shown += (c < 0x20 || c >= 0x7F) ? '?' : static_cast<char>(c);
  return shown;
}

std::string FileNumber(std::size_t number, std::size_t batch) {
  std::string text = "file " + std::to_string(number);
  if (batch > 0) text += "/" + std::to_string(batch);
  return text;
}

// 65 gives "1:05" and 3725 gives "1:02:05"; negative input counts as zero.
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

std::string ProgressLine(const FileProgress& file, std::size_t number,
                         std::size_t batch, std::int64_t now, int width) {
  std::string rest;
  if (file.TotalBytes == 0 && file.SeenBytes == 0) {
    rest = "starting";
  } else {
    const std::uint64_t cps = Cps(file.SeenBytes, now - file.StartNanos);
    rest = Counts(file.SeenBytes, file.TotalBytes) + "  " +
           std::to_string(cps) + " cps  ";
    // Keeps the branch below from dividing by zero and from wrapping when more bytes came than
    // were announced.
    if (cps == 0 || file.SeenBytes > file.TotalBytes) {
      rest += "-:-- left";
    } else {
      // 6000 bytes left at 1000 cps show as "0:06".
      const std::uint64_t left = (file.TotalBytes - file.SeenBytes) / cps;
      rest += Duration(static_cast<std::int64_t>(left)) + " left";
    }
  }
  return Fit(FileNumber(number, batch), file.Name, rest, width);
}

std::string LastLine(const FileProgress& file, std::size_t number,
                     std::size_t batch, int width) {
  std::string rest;
  switch (file.State) {
    case FileState::Done: {
      const std::int64_t nanos = file.EndNanos - file.StartNanos;
      rest = std::to_string(file.DoneBytes) + " bytes  complete in " +
             Duration(nanos / kNanosPerSecond) + ", " +
             std::to_string(Cps(file.DoneBytes, nanos)) + " cps";
      break;
    }
    case FileState::Skipped:
      rest = "skipped";
      break;
    case FileState::Failed:
      rest = "failed";
      break;
    case FileState::Started:
      rest = Counts(file.SeenBytes, file.TotalBytes) + "  incomplete";
      break;
  }
  return Fit(FileNumber(number, batch), file.Name, rest, width);
}

std::string DisplayFrame(DisplayState& state, const ProgressTracker& tracker,
                         std::int64_t now, std::uint64_t unsent) {
  std::string frame;
  const std::size_t count = tracker.Files.size();
  // A file has ended when lrzsz said so or the next one has begun.
  while (state.Ended < count &&
         (tracker.Files[state.Ended].State != FileState::Started ||
          state.Ended + 1 < count)) {
    const std::size_t index = state.Ended++;
    frame += "\r" +
             LastLine(tracker.Files[index], index + 1, state.BatchFiles,
                      state.Width) +
             kEraseToEnd + "\r\n";
    // The cursor is on a fresh row now, so the next progress line must be drawn even if its text
    // is unchanged.
    state.Shown.clear();
  }
  if (state.Ended >= count) return frame;  // no file in flight
  // Limits only the progress line: last lines composed above are still returned.
  if (state.Drawn && now - state.DrawnAt < kRedrawMillis * kNanosPerMilli)
    return frame;
  const std::size_t index = state.Ended;
  FileProgress file = tracker.Files[index];
  // Bytes still unsent are not shown as seen: 5000 seen with 2000 unsent show 3000. The
  // subtraction stops at zero and changes only the copy.
  if (!tracker.Receiving)
    file.SeenBytes -= unsent < file.SeenBytes ? unsent : file.SeenBytes;
  std::string line =
      ProgressLine(file, index + 1, state.BatchFiles, now, state.Width);
  if (line == state.Shown && frame.empty()) return frame;
  state.Drawn = true;
  state.DrawnAt = now;
  frame += "\r" + line + kEraseToEnd;
  state.Shown = line;
  return frame;
}

// A file still in the Started state gets an "incomplete" line here. Ended advances, so a repeated
// call does not print the same files again.
std::string DisplayEnd(DisplayState& state, const ProgressTracker& tracker) {
  std::string frame;
  for (; state.Ended < tracker.Files.size(); ++state.Ended) {
    frame += "\r" +
             LastLine(tracker.Files[state.Ended], state.Ended + 1,
                      state.BatchFiles, state.Width) +
             kEraseToEnd + "\r\n";
  }
  return frame;
}

}  // namespace vizave
