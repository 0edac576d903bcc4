// display_frame.cc - placing the display's lines on the terminal.
//
// The terminal gets nothing but printable text, CR, LF and one sequence,
// erase to the end of the row; every name went through ShownName.
#include "display/display_frame.h"

#include "display/display_lines.h"

namespace vizave::display {
namespace {

constexpr char kEraseToEnd[] = "\033[K";

}  // namespace

bool Settles(const TransferView& view, std::size_t index) {
  if (FileAt(view, index) == nullptr) return false;
  if (view.Ended) return true;
  const FileView& file = *FileAt(view, index);
  switch (file.Stage) {
    case FileStage::Ended:
      return file.End != FileEnd::CutShort;  // the reason comes at the end
    case FileStage::Listed:
      return index + 1 < view.Reached;  // passed over: a later one began
    case FileStage::Offered:
    case FileStage::Moving:
      return false;
  }
  return false;
}

namespace {

// The file the in-place line is for, or kNoFile.
std::size_t InPlace(const DisplayState& state, const TransferView& view) {
  if (view.Ended || FileAt(view, view.Current) == nullptr ||
      view.Current < state.Settled)
    return kNoFile;
  const FileStage stage = FileAt(view, view.Current)->Stage;
  if (stage != FileStage::Offered && stage != FileStage::Moving) return kNoFile;
  return view.Current;
}

// A line that stays: drawn over the in-place one, then a new row.
std::string Stays(const std::string& line) {
  return "\r" + line + kEraseToEnd + "\r\n";
}

}  // namespace

bool FrameDue(const DisplayState& state, const TransferView& view,
              std::int64_t nowMillis) {
  if (Settles(view, state.Settled)) return true;
  if (view.Ended) return !state.Summed;
  if (InPlace(state, view) == kNoFile) return false;
  return !state.Drawn || nowMillis - state.DrawnAt >= kRedrawMillis;
}

std::string DisplayFrame(DisplayState& state, const TransferView& view,
                         int width, std::int64_t nowMillis) {
  std::string frame;
  while (Settles(view, state.Settled)) {
    frame += Stays(LastLine(view, state.Settled, width));
    ++state.Settled;
    state.Shown.clear();
  }
  if (view.Ended) {
    if (!state.Summed) frame += Stays(SummaryLine(view, width));
    state.Summed = true;
    return frame;
  }
  const std::size_t index = InPlace(state, view);
  if (index == kNoFile) return frame;
  // A line that just settled makes room for the next one at once.
  if (frame.empty() && state.Drawn && nowMillis - state.DrawnAt < kRedrawMillis)
    return frame;
  const std::string line = ProgressLine(view, index, nowMillis, width);
  if (frame.empty() && line == state.Shown && width == state.ShownWidth)
    return frame;
  state.Drawn = true;
  state.DrawnAt = nowMillis;
  state.Shown = line;
  state.ShownWidth = width;
  return frame + "\r" + line + kEraseToEnd;
}

void ForgetShown(TransferView& view, const DisplayState* state) {
  if (state != nullptr) {
    ForgetBefore(view, state->Settled);
    return;
  }
  std::size_t index = view.Base;
  while (!view.Ended && Settles(view, index)) ++index;
  ForgetBefore(view, index);
}

std::string NoticeFrame(DisplayState& state, const std::string& text,
                        int width) {
  state.Shown.clear();  // overwritten: the next frame draws it again
  state.Drawn = false;
  return Stays(NoticeLine(text, width));
}

}  // namespace vizave::display
