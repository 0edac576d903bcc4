// transfer_view.cc - keeping the display's view of the batch up to date.
//
// The machines are ours, but the view still takes nothing on trust: an
// index it does not know is dropped, a count never passes the announced
// size, and a hostile sender's long name is kept cut.
#include "display/transfer_view.h"

namespace vizave::display {
namespace {

// Offered or moving: a session's end cuts it short.
bool InFlight(const FileView& file) {
  return file.Stage == FileStage::Offered || file.Stage == FileStage::Moving;
}

// File `index` had something happen to it at `nowMillis`.
void Touch(TransferView& view, std::size_t index, std::int64_t nowMillis) {
  // Reached is one past the highest index touched and never goes back: index 4 makes it 5, and a
  // later event for index 2 leaves it at 5.
  if (index + 1 > view.Reached) view.Reached = index + 1;
  if (view.Began) return;
  view.Began = true;
  view.BeganMillis = nowMillis;
}

// A header went out or came in; a receive adds the file.
void Offer(TransferView& view, const FileEvent& event, std::int64_t now) {
  // Only the index right after the last known file adds a record. With Base 3 and two files held,
  // index 5 is added, 6 is dropped by the next check, and a repeated header for 4 reuses its
  // record.
  if (view.Receiving && event.Index == FileTotal(view))
    view.Files.emplace_back();
  // The lower bound has to be tested before Base is subtracted: the indexes are unsigned, so a
  // forgotten file's would wrap to a huge position.
  if (event.Index < view.Base || event.Index >= FileTotal(view)) return;
  FileView& file = view.Files[event.Index - view.Base];
  if (file.Stage == FileStage::Ended) return;
  // A send keeps the name its list gave; only a receive learns it from the header.
  if (view.Receiving) file.Name = event.Name.substr(0, kKeptNameBytes);
  file.Size = event.Bytes;
  file.Stage = FileStage::Offered;
  file.StartMillis = now;
  view.Current = event.Index;
  Touch(view, event.Index, now);
}

// Its data begins at `bytes`: the rate counts from there.
void Start(TransferView& view, FileView& file, std::size_t index,
           std::uint64_t bytes, std::int64_t now) {
  file.Stage = FileStage::Moving;
  file.FirstByte = bytes;
  file.Confirmed = bytes;
  file.Streamed = bytes;
  file.StartMillis = now;
  view.Current = index;
  // This comes after the stage and the byte fields are set, because ShownBytes reads them. A
  // resume at 5000 thus starts the rate at 5000 instead of counting the skipped part as speed.
  ResetRate(view.Rate, ShownBytes(file), now);
  Touch(view, index, now);
}

// Its transfer is over, for good.
void End(TransferView& view, FileView& file, std::size_t index, FileEnd end,
         std::int64_t now) {
  // Without a start time of its own, such a file would seem to have run since time 0 in WholeCps.
  if (file.Stage == FileStage::Listed) {  // never offered: it could not open
    file.StartMillis = now;
    Touch(view, index, now);
  }
  file.Stage = FileStage::Ended;
  file.End = end;
  file.EndMillis = now;
  // ForgetBefore stops at the current file, so this also lets the ended one be forgotten.
  if (view.Current == index) view.Current = kNoFile;
}

}  // namespace

const FileView* FileAt(const TransferView& view, std::size_t index) {
  // kNoFile is the largest index, so it fails the upper bound and gives null; CurrentCps relies on
  // that.
  if (index < view.Base || index >= FileTotal(view)) return nullptr;
  return &view.Files[index - view.Base];
}

void CountFile(Tally& tally, const FileView& file) {
  tally.Moved += MovedBytes(file);
  // Why is looked at before the stage, since AddUnsendable's records are already Ended as Failed
  // and only this exact text tells a missing file from other failures.
  if (file.Why == "not found") {
    ++tally.NotFound;
  } else if (!file.Why.empty()) {
    ++tally.Failed;
  } else if (file.Stage == FileStage::Listed) {
    ++tally.NotSent;
  } else if (file.Stage != FileStage::Ended) {
    ++tally.Incomplete;
  } else {
    switch (file.End) {
      case FileEnd::Delivered:
        ++tally.Complete;
        break;
      case FileEnd::Refused:
        ++tally.Refused;
        break;
      case FileEnd::Failed:
        ++tally.Failed;
        break;
      case FileEnd::CutShort:
        ++tally.Incomplete;
        break;
    }
  }
}

void ForgetBefore(TransferView& view, std::size_t index) {
  // The file in flight is never dropped, even when `index` lies past it: with Base 2, Current 4
  // and index 10, files 2 and 3 go and Base stays at 4. Base grows as Files shrinks, so FileTotal
  // and the machine's indexes still agree.
  while (view.Base < index && !view.Files.empty() &&
         view.Current != view.Base) {
    CountFile(view.Forgotten, view.Files.front());
    view.Files.pop_front();
    ++view.Base;
  }
}

TransferView SendView(const std::vector<std::string>& names) {
  TransferView view;
  for (const std::string& name : names) {
    view.Files.emplace_back();
    view.Files.back().Name = name.substr(0, kKeptNameBytes);
  }
  return view;
}

TransferView ListedSendView(std::size_t listed) {
  TransferView view;
  view.Listed = listed;
  return view;
}

void AddListed(TransferView& view, const std::string& name) {
  view.Files.emplace_back();
  view.Files.back().Name = name.substr(0, kKeptNameBytes);
}

void AddUnsendable(TransferView& view, const std::string& name,
                   const std::string& why) {
  FileView file;
  file.Name = name.substr(0, kKeptNameBytes);
  file.Stage = FileStage::Ended;
  file.End = FileEnd::Failed;
  file.Why = why.empty() ? "not sent" : why;
  view.Files.push_back(file);
}

TransferView ReceiveView() {
  TransferView view;
  view.Receiving = true;
  return view;
}

void ApplyEvent(TransferView& view, const FileEvent& event,
                std::int64_t nowMillis) {
  if (view.Ended) return;
  // An event counts as movement even if its file turns out below to be unknown or already ended.
  view.MovedMillis = nowMillis;
  // Handled ahead of the range check, which would drop a receive's new file: its index equals
  // FileTotal until Offer adds it.
  if (event.Kind == EventKind::Offered) {
    Offer(view, event, nowMillis);
    return;
  }
  if (event.Index < view.Base || event.Index >= FileTotal(view)) return;
  FileView& file = view.Files[event.Index - view.Base];
  if (file.Stage == FileStage::Ended) return;
  switch (event.Kind) {
    case EventKind::Offered:
      break;
    case EventKind::Started:
      Start(view, file, event.Index, event.Bytes, nowMillis);
      break;
    case EventKind::Progress:
      // Data without a start: it began at 0.
      if (file.Stage != FileStage::Moving)
        Start(view, file, event.Index, 0, nowMillis);
      file.Confirmed = event.Bytes;
      NoteRate(view.Rate, ShownBytes(file), nowMillis);
      break;
    case EventKind::Ended:
      // A file that never left the list keeps 0 here; its FirstByte is 0 too, so any bytes taken
      // would count as moved.
      if (file.Stage != FileStage::Listed) file.Confirmed = event.Bytes;
      End(view, file, event.Index, event.End, nowMillis);
      break;
  }
}

void NoteStreamed(TransferView& view, std::uint64_t bytes,
                  std::int64_t nowMillis) {
  if (view.Receiving || view.Ended || view.Current < view.Base ||
      view.Current >= FileTotal(view))
    return;
  FileView& file = view.Files[view.Current - view.Base];
  if (file.Stage != FileStage::Moving) return;
  const std::uint64_t before = ShownBytes(file);
  file.Streamed = bytes;
  // Only a gain in what is shown restarts the stall time. With 4096 confirmed of a larger file,
  // Streamed going from 2048 to 3072 changes nothing.
  if (ShownBytes(file) > before) view.MovedMillis = nowMillis;
  NoteRate(view.Rate, ShownBytes(file), nowMillis);
}

void EndView(TransferView& view, StopReason reason, std::int64_t nowMillis) {
  if (view.Ended) return;
  // Files still Listed are left alone, so CountFile reports them as not sent rather than
  // incomplete.
  for (std::size_t i = 0; i < view.Files.size(); ++i)
    if (InFlight(view.Files[i]))
      End(view, view.Files[i], view.Base + i, FileEnd::CutShort, nowMillis);
  view.Current = kNoFile;
  view.Ended = true;
  view.EndMillis = nowMillis;
  view.Reason = reason;
}

std::uint64_t ShownBytes(const FileView& file) {
  std::uint64_t bytes = file.Confirmed;
  // Streamed and the size limit no longer apply, so a file cut short can show less than it did
  // while moving.
  if (file.Stage == FileStage::Ended) return bytes;  // the machine's last word
  if (file.Stage == FileStage::Moving && file.Streamed > bytes)
    bytes = file.Streamed;
  if (file.Size != kUnknownSize && bytes > file.Size) bytes = file.Size;
  return bytes;
}

std::uint64_t MovedBytes(const FileView& file) {
  const std::uint64_t bytes = ShownBytes(file);
  // The subtraction is unsigned, so an end below the first byte must give 0: from 5000, ending at
  // 8000 moved 3000, ending at 0 moved none.
  return bytes > file.FirstByte ? bytes - file.FirstByte : 0;
}

std::uint64_t CurrentCps(const TransferView& view, std::int64_t nowMillis) {
  const FileView* current = FileAt(view, view.Current);
  if (current == nullptr) return 0;
  const FileView& file = *current;
  if (file.Stage != FileStage::Moving) return 0;
  return RateCps(view.Rate, ShownBytes(file), nowMillis);
}

std::uint64_t WholeCps(const FileView& file) {
  return Cps(MovedBytes(file), file.EndMillis - file.StartMillis);
}

}  // namespace vizave::display
