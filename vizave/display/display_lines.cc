// display_lines.cc - composing the progress, last and summary lines.
//
// Each line is given as its forms from the fullest to the barest, made of
// whole fields; line_text.h picks the one the screen has room for.
#include "display/display_lines.h"

#include <vector>

#include "display/line_text.h"

namespace vizave::display {
namespace {

constexpr std::int64_t kMillisPerSecond = 1000;

// "524288 bytes".
std::string Bytes(std::uint64_t bytes) {
  return std::to_string(bytes) + " bytes";
}

// "524288/1000000 bytes", or "524288 bytes" for an unknown size.
std::string Counts(std::uint64_t shown, std::uint64_t size) {
  if (size == kUnknownSize) return Bytes(shown);
  return std::to_string(shown) + "/" + Bytes(size);
}

// "file 2/5" (a send), "file 2" (a receive: the batch is not known).
std::string Head(const TransferView& view, std::size_t index) {
  return FileNumber(index + 1, view.Receiving ? 0 : ListedTotal(view));
}

// File `index`'s line in the fullest of `rests` the width allows.
std::string Fit(const TransferView& view, std::size_t index,
                const std::vector<std::string>& rests, int width) {
  return FitLine(Head(view, index), ShownName(FileAt(view, index)->Name), rests,
                 Room(width));
}

// "incomplete: line dropped" for a file cut short by the session's end.
std::string Incomplete(StopReason reason) {
  const std::string why = StopText(reason);
  return why.empty() ? "incomplete" : "incomplete: " + why;
}

// The forms of a file that ended without being delivered: how far it
// got (with its size, then without), then the outcome alone, then its
// first word ("incomplete"), so that a narrow screen keeps the file's
// name before the reason (the summary line says why the session stopped).
std::vector<std::string> Unfinished(const FileView& file,
                                    const std::string& outcome) {
  const std::uint64_t shown = ShownBytes(file);
  std::vector<std::string> forms = {Counts(shown, file.Size) + "  " + outcome,
                                    Bytes(shown) + "  " + outcome, outcome};
  const std::size_t colon = outcome.find(':');
  if (colon != std::string::npos) forms.push_back(outcome.substr(0, colon));
  return forms;
}

// The forms of a delivered file: the rate goes first, then the time. A
// file that took less than a second shows no rate: over so short a time
// it would say nothing of the line.
std::vector<std::string> Delivered(const FileView& file) {
  const std::int64_t millis = file.EndMillis - file.StartMillis;
  const std::string bytes = Bytes(ShownBytes(file));
  const std::string took = "complete in " + Duration(millis / kMillisPerSecond);
  const std::string cps = std::to_string(WholeCps(file)) + " cps";
  if (millis < kMillisPerSecond)
    return {bytes + "  " + took, bytes + "  complete", "complete"};
  return {bytes + "  " + took + ", " + cps, bytes + "  " + took,
          bytes + "  complete", "complete"};
}

// ", 2 complete"; nothing for none.
void Count(std::string& text, std::size_t count, const char* what) {
  if (count > 0) text += ", " + std::to_string(count) + " " + what;
}

}  // namespace

std::string StopText(StopReason reason) {
  switch (reason) {
    case StopReason::None:
      return {};
    case StopReason::LineDropped:
      return "line dropped";
    case StopReason::CarrierLost:
      return "carrier lost";
    case StopReason::Idle:
      return "idle";
    case StopReason::PeerCancelled:
      return "caller cancelled";
    case StopReason::WeCancelled:
      return "cancelled";
    case StopReason::ProtocolFailed:
      return "protocol failed";
  }
  return {};
}

std::string ProgressLine(const TransferView& view, std::size_t index,
                         std::int64_t nowMillis, int width) {
  if (FileAt(view, index) == nullptr) return {};
  const FileView& file = *FileAt(view, index);
  if (file.Stage != FileStage::Moving) {
    std::vector<std::string> rests = {"starting"};
    if (file.Size != kUnknownSize)
      rests.insert(rests.begin(), Bytes(file.Size) + "  starting");
    return Fit(view, index, rests, width);
  }
  const std::uint64_t shown = ShownBytes(file);
  const std::string counts = Counts(shown, file.Size);
  const std::uint64_t cps =
      view.Current == index ? CurrentCps(view, nowMillis) : 0;
  const std::string rate = std::to_string(cps) + " cps";
  std::vector<std::string> rests;
  // A stall, shown against the idle limit that will end it.
  const std::int64_t still = nowMillis - view.MovedMillis;
  if (view.IdleLimitMillis > 0 && still >= kStallShownMillis) {
    const std::string against =
        Duration(still / kMillisPerSecond) + " of " +
        Duration(view.IdleLimitMillis / kMillisPerSecond);
    rests.push_back(counts + "  waiting for the caller " + against);
    rests.push_back("waiting for the caller " + against);
    rests.push_back("waiting " + against);
  }
  if (cps > 0 && file.Size != kUnknownSize) {
    const std::uint64_t rest = file.Size - shown;
    const std::uint64_t left = rest / cps + (rest % cps != 0 ? 1 : 0);
    const std::string leftText =
        Duration(static_cast<std::int64_t>(left)) + " left";
    rests.push_back(counts + "  " + rate + "  " + leftText);
    rests.push_back(counts + "  " + leftText);
  } else {
    rests.push_back(counts + "  " + rate);
  }
  rests.push_back(counts);
  rests.push_back(Bytes(shown));
  rests.emplace_back();
  return Fit(view, index, rests, width);
}

std::string LastLine(const TransferView& view, std::size_t index, int width) {
  if (FileAt(view, index) == nullptr) return {};
  const FileView& file = *FileAt(view, index);
  switch (file.Stage) {
    case FileStage::Listed:
      return Fit(view, index, {"not sent"}, width);
    case FileStage::Offered:
    case FileStage::Moving:
      return Fit(view, index, Unfinished(file, Incomplete(view.Reason)), width);
    case FileStage::Ended:
      break;
  }
  if (!file.Why.empty()) return Fit(view, index, {file.Why}, width);
  switch (file.End) {
    case FileEnd::Delivered:
      return Fit(view, index, Delivered(file), width);
    case FileEnd::Refused:
      return Fit(view, index, {"refused"}, width);
    case FileEnd::Failed:
      return Fit(view, index, Unfinished(file, "failed"), width);
    case FileEnd::CutShort:
      return Fit(view, index, Unfinished(file, Incomplete(view.Reason)), width);
  }
  return {};
}

std::string SummaryLine(const TransferView& view, int width) {
  Tally tally = view.Forgotten;
  for (const FileView& file : view.Files) CountFile(tally, file);
  const std::size_t complete = tally.Complete, refused = tally.Refused,
                    failed = tally.Failed, incomplete = tally.Incomplete,
                    notFound = tally.NotFound;
  const std::uint64_t moved = tally.Moved;
  const std::size_t files = ListedTotal(view);
  // Files of the list the session never reached were not sent either.
  const std::size_t notSent = tally.NotSent + (files - FileTotal(view));
  const std::string total =
      std::to_string(files) + (files == 1 ? " file" : " files");
  std::string counts = total;
  Count(counts, complete, "complete");
  Count(counts, refused, "refused");
  Count(counts, failed, "failed");
  Count(counts, incomplete, "incomplete");
  Count(counts, notSent, "not sent");
  Count(counts, notFound, "not found");
  const std::int64_t millis =
      view.Began ? view.EndMillis - view.BeganMillis : 0;
  const std::string bytes = ", " + Bytes(moved);
  const std::string took = " in " + Duration(millis / kMillisPerSecond);
  const std::string why = StopText(view.Reason);
  const std::string stop = why.empty() ? "" : ", stopped: " + why;
  return FitFirst({counts + bytes + took + stop, counts + bytes + stop,
                   counts + stop, total + stop, counts, total},
                  Room(width));
}

std::string NoticeLine(const std::string& text, int width) {
  const std::size_t room = Room(width);
  std::string shown = ShownName(text);
  if (shown.size() <= room) return shown;
  if (room < 2) return {};
  shown.resize(room - 1);
  return shown + kCutMark;
}

}  // namespace vizave::display
