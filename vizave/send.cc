// send.cc - sends the whole send list in one protocol session.
//
// The caller's side runs one receiver for the whole batch, so every file
// goes in one session. Each file's letter comes from the one outcome rule
// (log/outcome.h): S only when the receiver confirmed all of it. The one
// list of planned files is a cursor over the list file: it plans each name
// as the machine asks for the next file and holds it until its record is
// written, so records stay in the order of the list however far the
// machine is ahead of the pump.
#include "send.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "engine_limits.h"
#include "line/pump.h"
#include "log/send_list.h"
#include "protocol/ymodem_send.h"
#include "protocol/zmodem_send.h"
#include "session.h"
#include "store/file_source.h"
#include "store/names.h"
#include "system.h"

namespace vizave {
namespace {

// The display's lines held before a run of files that cannot be sent is
// drawn and forgotten, within one call of the machine.
constexpr std::size_t kHeldLines = 64;

// A listed file whose record is not yet written.
struct PlannedFile {
  std::string ListedName;  // what is logged
  std::string ShownName;   // what the display shows: the base name
  std::uint64_t Bytes = 0;
  bool Sendable = false;
  std::size_t Machine = 0;  // sendable: its index in the machine's events
  std::string Reason;       // why it cannot be sent
};

PlannedFile Planned(const SendItem& item) {
  PlannedFile planned;
  planned.ListedName = item.ListedName;
  planned.ShownName = BaseName(item.FullName);
  planned.Bytes = item.Bytes;
  planned.Sendable = item.Sendable;
  planned.Reason = item.Reason;
  return planned;
}

// The send list as the machine sees it: each Next reads names until one
// can be sent and keeps everything read in Pending, in the order of the
// list, until the ledger writes its record. The file Next gave is held
// open until Open takes it. Settle, when set, lets the ledger write what
// it can before and while Next reads on, so that Pending holds at most
// the file in hand.
struct ListCursor : FileSource {
  SendListReader Reader;
  std::string Cwd;
  BatchCount Counted;
  std::deque<PlannedFile> Pending;
  std::size_t Given = 0;  // files given to the machine
  int Held = -1;          // the file Next gave last, not yet opened
  PathFileSource File;
  std::string Error;  // the list could not be read to its end
  std::function<void()> Settle;

  void Release() {
    if (Held >= 0) SystemCalls.Close(Held);
    Held = -1;
  }

  // The next listed name, planned: false at the list's end.
  bool Read(SendItem& item) {
    std::string name;
    if (!NextSendListName(Reader, name, Error)) return false;
    item = PlanFile(name, Cwd);
    return true;
  }

  bool Next(OutgoingFile& file) override {
    Release();
    if (Settle) Settle();
    SendItem item;
    while (Read(item)) {
      Pending.push_back(Planned(item));
      if (!item.Sendable) {
        if (Settle) Settle();
        continue;
      }
      Pending.back().Machine = Given++;
      Held = item.Fd;
      file.Name = Pending.back().ShownName;
      file.Bytes = item.Bytes;
      file.ModifiedSeconds = item.ModifiedSeconds;
      file.Mode = item.Mode;
      return true;
    }
    return false;
  }
  BatchCount Count() const override { return Counted; }
  bool Open(std::size_t index) override {
    if (Held < 0 || index + 1 != Given) return false;
    File.Adopt(Held);
    Held = -1;
    return true;
  }
  long Read(std::uint64_t offset, std::uint8_t* data,
            std::size_t size) override {
    return File.Read(offset, data, size);
  }
  void Close() override { File.Close(); }
  ~ListCursor() override { Release(); }
};

// The ledger of a send: the records go out in the order of the list, each
// as its file ends; a file the machine was never given (it cannot be sent)
// is written as soon as every file before it is. The display learns each
// file in the same order, by its position in the list.
//
// The machine asks for its next file only once the one before has ended,
// but the pump hands the ledger that end only after the machine's call:
// so when the list is read on, the machine's events not yet handed over
// are taken at once (CatchUp), and passed over when the pump hands them.
struct SendLedger : SessionLedger {
  ListCursor* List = nullptr;
  const std::vector<FileEvent>* Events = nullptr;  // the machine's, untaken
  std::size_t Ahead = 0;                           // of them, taken already
  unsigned BlockBytes = 0;
  std::size_t Position = 0;  // in the list, of Pending's front
  bool Shown = false;        // Pending's front is in the display
  // The file in flight.
  bool Offered = false;
  std::size_t Index = 0;
  std::uint64_t StartOffset = 0;
  std::int64_t StartMillis = 0;

  void Write(const PlannedFile& planned, FileFate fate, std::uint64_t bytes,
             std::int64_t elapsed) {
    LogRecord record;
    record.Bytes = bytes;
    record.ElapsedNanos = elapsed;
    record.BlockBytes = BlockBytes;
    record.Name = planned.ListedName;
    FileFacts facts;
    facts.Fate = fate;
    facts.Stored = true;
    facts.Problem = planned.Reason;
    LedgerRecord(Book, facts, record);
  }

  // The front's record is written: on to the next listed file.
  void Pop() {
    List->Pending.pop_front();
    ++Position;
    Shown = false;
  }

  // Every file at the front that cannot be sent: written and shown. Each
  // line goes out (and is forgotten) at once: a long run of them comes
  // within one call of the machine, before the pump's next round.
  void WriteUnsendable() {
    bool shown = false;
    while (!List->Pending.empty() && !List->Pending.front().Sendable) {
      const PlannedFile& planned = List->Pending.front();
      display::AddUnsendable(Watch.View, planned.ShownName, planned.Reason);
      Write(planned, FileFate::NotOffered, planned.Bytes, 0);
      Pop();
      if (display::FileTotal(Watch.View) - Watch.View.Base > kHeldLines) {
        ShowNow();
        shown = true;
      }
    }
    if (shown) ShowNow();
  }

  void ShowNow() {
    display::DrawScreen(Watch.Screen, Watch.View, NowMillis());
    display::ForgetShown(Watch.View,
                         Watch.Screen.Fd >= 0 ? &Watch.Screen.State : nullptr);
  }

  // The pending file the machine calls `index`, shown; null when its
  // record is written already.
  const PlannedFile* Front(std::size_t index) {
    WriteUnsendable();
    if (List->Pending.empty() || List->Pending.front().Machine != index)
      return nullptr;
    if (!Shown) display::AddListed(Watch.View, List->Pending.front().ShownName);
    Shown = true;
    return &List->Pending.front();
  }

  void OnEvent(const FileEvent& event, std::int64_t now) override {
    if (Ahead > 0) {
      --Ahead;
      return;
    }
    Take(event, now);
  }

  // The machine's events the pump has not yet handed over, then every
  // file that cannot be sent that is next in the list.
  void CatchUp() {
    if (Events != nullptr && Ahead < Events->size()) {
      const std::int64_t now = NowMillis();
      for (; Ahead < Events->size(); ++Ahead) Take((*Events)[Ahead], now);
    }
    WriteUnsendable();
  }

  void Take(const FileEvent& event, std::int64_t now) {
    if (Front(event.Index) == nullptr) return;
    FileEvent shown = event;
    shown.Index = Position;
    WatchEvent(Watch, shown, now);
    OnFile(event, now);
  }

  void OnFile(const FileEvent& event, std::int64_t now) override {
    const PlannedFile& planned = List->Pending.front();
    switch (event.Kind) {
      case EventKind::Offered:
        Offered = true;
        Index = event.Index;
        StartOffset = 0;
        StartMillis = now;
        return;
      case EventKind::Started:
        if (Offered && Index == event.Index) StartOffset = event.Bytes;
        return;
      case EventKind::Progress:
        return;
      case EventKind::Ended:
        break;
    }
    const bool offered = Offered && Index == event.Index;
    // Cut short: only the session's end does that, and how it ended is
    // known once the pump is done (Close).
    if (event.End == FileEnd::CutShort && offered) return;
    const std::uint64_t size = planned.Bytes;
    if (event.End == FileEnd::Delivered) {
      // A resumed file was sent from where the caller's copy ended.
      Write(planned, FileFate::Delivered,
            size > StartOffset ? size - StartOffset : 0,
            ElapsedNanos(StartMillis, now));
    } else {
      const FileFate fate = event.End == FileEnd::Refused  ? FileFate::Refused
                            : event.End == FileEnd::Failed ? FileFate::Failed
                            : offered                      ? FileFate::CutShort
                                      : FileFate::NotOffered;
      Write(planned, fate, size, 0);
    }
    Offered = false;
    Pop();
  }

  // At the session's end: the file in flight and every one after it, to
  // the end of the list.
  void Close() {
    List->Release();
    while (!List->Pending.empty()) {
      const PlannedFile& planned = List->Pending.front();
      const bool inFlight =
          planned.Sendable && Offered && Index == planned.Machine;
      Write(planned, inFlight ? FileFate::NotEnded : FileFate::NotOffered,
            planned.Bytes, 0);
      Pop();
    }
    SendItem item;
    while (List->Read(item)) {
      if (item.Fd >= 0) SystemCalls.Close(item.Fd);
      Write(Planned(item), FileFate::NotOffered, item.Bytes, 0);
    }
  }
};

// The list's records, for a session that ended or never ran; a list that
// could not be read to its end is an error.
void Finish(SessionResult& result, SendLedger& ledger) {
  ledger.Close();
  TakeLedger(result, ledger.Book);
  if (!ledger.List->Error.empty()) AddError(result, ledger.List->Error);
}

}  // namespace

SendItem PlanFile(const std::string& name, const std::string& cwd) {
  SendItem item;
  item.ListedName = name;
  item.FullName = MakeAbsolute(cwd, name);
  if (SplitsLogItem(name)) {
    item.Problem = "cannot send " + item.FullName +
                   ": a blank, tab or CR in a name cannot be logged";
    item.Reason = "name cannot be logged";
    return item;
  }
  int fd = SystemCalls.Open(item.FullName.c_str(),
                            O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
  struct stat info;
  if (fd < 0) {
    const int error = errno;
    item.Problem = "cannot send " + item.FullName + ": " + strerror(error);
    item.Reason = error == ENOENT ? "not found" : strerror(error);
  } else if (SystemCalls.StatOpen(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    item.Problem = "cannot send " + item.FullName + ": not a regular file";
    item.Reason = "not a regular file";
  } else {
    item.Sendable = true;
    item.Fd = fd;
    fd = -1;
    item.Bytes = static_cast<std::uint64_t>(info.st_size);
    item.ModifiedSeconds = static_cast<std::int64_t>(info.st_mtime);
    item.Mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  }
  if (fd >= 0) SystemCalls.Close(fd);
  return item;
}

bool CountSendList(SendList& list,
                   const std::function<void(const std::string&)>& problem,
                   std::string& error) {
  SendListReader reader;
  if (!OpenSendList(list.Path, reader, error)) return false;
  list.Count = BatchCount{};
  list.Listed = 0;
  std::string name;
  while (NextSendListName(reader, name, error)) {
    const SendItem item = PlanFile(name, list.Cwd);
    ++list.Listed;
    if (item.Sendable) {
      SystemCalls.Close(item.Fd);
      ++list.Count.Files;
      list.Count.Bytes += item.Bytes;
    } else {
      problem(item.Problem);
    }
  }
  return error.empty();
}

SessionResult UnsentFiles(const SessionOptions& options, const SendList& list,
                          const std::string& why) {
  ListCursor cursor;
  cursor.Cwd = list.Cwd;
  SendLedger ledger;
  ledger.List = &cursor;
  ledger.BlockBytes = BlockBytesOf(options.Kind);
  BeginLedger(ledger.Book, options, true);
  SessionResult result;
  if (!OpenSendList(list.Path, cursor.Reader, cursor.Error)) {
    Finish(result, ledger);
    return result;
  }
  SendItem item;
  while (cursor.Read(item)) {
    if (item.Fd >= 0) SystemCalls.Close(item.Fd);
    PlannedFile planned = Planned(item);
    if (planned.Reason.empty()) planned.Reason = why;
    ledger.Write(planned, FileFate::NotOffered, planned.Bytes, 0);
  }
  Finish(result, ledger);
  return result;
}

SessionResult RunSend(const SessionOptions& options, const SendList& list,
                      Line& line) {
  SessionResult result;
  ListCursor cursor;
  cursor.Cwd = list.Cwd;
  cursor.Counted = list.Count;
  SendLedger ledger;
  ledger.List = &cursor;
  ledger.BlockBytes = BlockBytesOf(options.Kind);
  BeginLedger(ledger.Book, options, true);
  if (!OpenSendList(list.Path, cursor.Reader, cursor.Error) ||
      list.Count.Files == 0) {
    Finish(result, ledger);
    result.AllTransferred = list.Listed == 0 && result.Files == 0 &&
                            !result.LogFailed && cursor.Error.empty();
    return result;
  }
  BeginWatch(ledger.Watch, line, display::ListedSendView(list.Listed),
             options.Pump.IdleLimitMillis);
  PumpEnd pumpEnd = PumpEnd::Finished;
  SessionEnd end = SessionEnd::Failed;
  cursor.Settle = [&ledger] { ledger.CatchUp(); };
  if (options.Kind == Protocol::Zmodem8k) {
    ZmodemSender machine;
    InitZmodemSender(machine, &cursor, kZmodemBlockBytes);
    ledger.Events = &machine.Io.Events;
    end = RunMachine(machine, line, options, ledger, pumpEnd);
  } else {
    YmodemSender machine;
    InitYmodemSender(machine, &cursor);
    ledger.Events = &machine.Io.Events;
    end = RunMachine(machine, line, options, ledger, pumpEnd);
  }
  ledger.Events = nullptr;
  cursor.Settle = nullptr;
  // Files after the last one the machine heard of, that cannot be sent,
  // are shown before the display ends.
  ledger.WriteUnsendable();
  ledger.Book.Session.Stop = StopOf(pumpEnd, end);
  EndWatch(ledger.Watch, ledger.Book.Session.Stop, NowMillis());
  Finish(result, ledger);
  result.AllTransferred = end == SessionEnd::Complete &&
                          result.Complete == result.Files &&
                          !result.LogFailed && cursor.Error.empty();
  return result;
}

}  // namespace vizave
