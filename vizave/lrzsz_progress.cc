// lrzsz_progress.cc - turns sz/rz -vv messages into per-file entries.
//
// Messages are split at CR and LF. Only a message that begins with one of
// lrzsz's own phrases counts. A file name can hold such a phrase after a CR
// or LF of its own: each entry keeps where its name and its completing
// message began in the stream, so that receive.cc, which learns the whole
// name from the staged file, can tell the two apart.
#include "lrzsz_progress.h"

#include <string_view>

namespace vizave {
namespace {

// A sender's or caller's message never needs more; the rest is dropped.
constexpr std::size_t kSegmentLimit = 16384;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::uint64_t LeadingNumber(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  return value;
}

FileProgress* Current(ProgressTracker& tracker) {
  if (tracker.Files.empty()) return nullptr;
  FileProgress* last = &tracker.Files.back();
  return last->State == FileState::Started ? last : nullptr;
}

// `name` is a view into tracker.Segment.
void Begin(ProgressTracker& tracker, std::string_view name, FileState state,
           std::int64_t now) {
  FileProgress file;
  file.Name = std::string(name);
  file.NameAt = tracker.SegmentAt + static_cast<std::uint64_t>(
                                        name.data() - tracker.Segment.data());
  file.State = state;
  file.RefusalsBefore = file.RefusalsAfter = tracker.CallerRefusals;
  file.StartNanos = now;
  file.EndNanos = now;
  tracker.Files.push_back(file);
}

void Finish(ProgressTracker& tracker, FileState state, std::uint64_t bytes,
            std::int64_t now) {
  FileProgress* file = Current(tracker);
  if (file == nullptr) return;
  file->State = state;
  file->EndNanos = now;
  file->DoneBytes = bytes;
  file->DoneAt = tracker.SegmentAt;
  file->RefusalsAfter = tracker.CallerRefusals;
}

// rz's closing line of a file: the last one before the next file counts,
// as text inside the file's name may have posed as one before it.
void Complete(ProgressTracker& tracker, std::uint64_t bytes, std::int64_t now) {
  if (!tracker.Files.empty() && tracker.Files.back().State == FileState::Done)
    tracker.Files.back().State = FileState::Started;
  Finish(tracker, FileState::Done, bytes, now);
}

// A progress line's "n/total", which lrzsz pads with blanks.
void Progress(ProgressTracker& tracker, std::string_view counts) {
  FileProgress* file = Current(tracker);
  const std::size_t slash = counts.find('/');
  if (file == nullptr || slash == std::string_view::npos) return;
  file->SeenBytes = LeadingNumber(counts);
  file->TotalBytes = LeadingNumber(counts.substr(slash + 1));
}

void SenderMessage(ProgressTracker& tracker, std::string_view text,
                   std::int64_t now) {
  if (StartsWith(text, "Sending: ")) {
    // YMODEM's closing empty header is announced with an empty name.
    if (text.size() > 9)
      Begin(tracker, text.substr(9), FileState::Started, now);
    tracker.SentSoFar = 0;
    tracker.LastAdvanceNanos = now;
  } else if (StartsWith(text, "Bytes Sent:") &&
             text.find('/') == std::string_view::npos) {
    // The progress lines read "Bytes Sent: n/total"; the closing one of a
    // complete file has no total.
    Finish(tracker, FileState::Done, LeadingNumber(text.substr(11)), now);
  } else if (StartsWith(text, "Bytes Sent:") &&
             text.find("sz: skipped: ") != std::string_view::npos) {
    // After a reposition sz can print the skip right after a progress line.
    Progress(tracker, text.substr(11));
    Finish(tracker, FileState::Skipped, 0, now);
  } else if (StartsWith(text, "Bytes Sent:")) {
    // A progress line, "Bytes Sent: n/total": a higher count is sz getting
    // further, which the relay takes as a sign of life.
    const std::uint64_t sent = LeadingNumber(text.substr(11));
    if (sent > tracker.SentSoFar) tracker.LastAdvanceNanos = now;
    tracker.SentSoFar = sent;
    Progress(tracker, text.substr(11));
  } else if (StartsWith(text, "sz: skipped: ")) {
    Finish(tracker, FileState::Skipped, 0, now);
  } else if (StartsWith(text, "Transfer complete")) {
    tracker.SessionComplete = true;
  } else if (StartsWith(text, "sz: cannot open ")) {
    Begin(tracker, text.substr(16), FileState::Failed, now);
  }
}

void ReceiverMessage(ProgressTracker& tracker, std::string_view text,
                     std::int64_t now) {
  if (StartsWith(text, "Receiving: ")) {
    Begin(tracker, text.substr(11), FileState::Started, now);
  } else if (StartsWith(text, "Bytes received:") &&
             text.find("ETA") == std::string_view::npos) {
    // Progress lines end with an ETA; the line after the file is closed
    // has none.
    Complete(tracker, LeadingNumber(text.substr(15)), now);
  } else if (StartsWith(text, "Bytes received:")) {
    Progress(tracker, text.substr(15));
  } else if (StartsWith(text, "Skipped")) {
    Finish(tracker, FileState::Skipped, 0, now);
  } else if (StartsWith(text, "rz: cannot open ")) {
    Finish(tracker, FileState::Failed, 0, now);
  } else if (std::size_t at = text.find(", skipped: ");
             at != std::string_view::npos && Current(tracker) == nullptr) {
    // "file exists, skipped: NAME" comes before any "Receiving:".
    Begin(tracker, text.substr(at + 11), FileState::Skipped, now);
  }
}

void EndSegment(ProgressTracker& tracker, std::int64_t now) {
  std::string_view text = tracker.Segment;
  if (tracker.Receiving)
    ReceiverMessage(tracker, text, now);
  else
    SenderMessage(tracker, text, now);
  tracker.Segment.clear();
}

}  // namespace

void FeedProgress(ProgressTracker& tracker, const char* data, std::size_t size,
                  std::int64_t now) {
  for (std::size_t i = 0; i < size; ++i) {
    char c = data[i];
    if (c == '\r' || c == '\n') {
      EndSegment(tracker, now);
      tracker.SegmentAt = tracker.Fed + 1;
    } else if (tracker.Segment.size() < kSegmentLimit) {
      tracker.Segment.push_back(c);
    }
    ++tracker.Fed;
  }
}

void EndProgress(ProgressTracker& tracker, std::int64_t now) {
  if (!tracker.Segment.empty()) EndSegment(tracker, now);
}

}  // namespace vizave
