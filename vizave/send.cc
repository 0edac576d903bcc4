// send.cc - sends the whole send list in one protocol session.
//
// The caller's side runs one receiver for the whole batch, so every file
// goes in one session. Each file's letter comes from the one outcome rule
// (log/outcome.h): S only when the receiver confirmed all of it.
#include "send.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "engine_limits.h"
#include "line/pump.h"
#include "log/log_item.h"
#include "protocol/ymodem_send.h"
#include "protocol/zmodem_send.h"
#include "session.h"
#include "store/file_source.h"
#include "store/names.h"
#include "system.h"

namespace vizave {
namespace {

// The ledger of a send: the records go out in the order of the list,
// each as its file ends; a file the machine was never given (it cannot be
// sent) is written when a later one ends, or at the session's end. Only
// the file in flight is remembered.
struct SendLedger : SessionLedger {
  const std::vector<SendItem>* Items = nullptr;
  const std::vector<std::size_t>* ItemOf = nullptr;  // machine index -> item
  unsigned BlockBytes = 0;
  std::size_t Next = 0;  // the first item whose record is not written
  // The file in flight.
  bool Offered = false;
  std::size_t Index = 0;
  std::uint64_t StartOffset = 0;
  std::int64_t StartMillis = 0;

  void Write(std::size_t item, FileFate fate, std::uint64_t bytes,
             std::int64_t elapsed) {
    const SendItem& planned = (*Items)[item];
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
    Next = item + 1;
  }

  // Every unsendable item before `item`.
  void WriteUpTo(std::size_t item) {
    while (Next < item)
      Write(Next, FileFate::NotOffered, (*Items)[Next].Bytes, 0);
  }

  void OnFile(const FileEvent& event, std::int64_t now) override {
    if (event.Index >= ItemOf->size()) return;
    const std::size_t item = (*ItemOf)[event.Index];
    if (item < Next) return;  // written already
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
    WriteUpTo(item);
    const bool offered = Offered && Index == event.Index;
    // Cut short: only the session's end does that, and how it ended is
    // known once the pump is done (Close).
    if (event.End == FileEnd::CutShort && offered) return;
    const std::uint64_t size = (*Items)[item].Bytes;
    if (event.End == FileEnd::Delivered) {
      // A resumed file was sent from where the caller's copy ended.
      Write(item, FileFate::Delivered,
            size > StartOffset ? size - StartOffset : 0,
            ElapsedNanos(StartMillis, now));
    } else {
      const FileFate fate = event.End == FileEnd::Refused  ? FileFate::Refused
                            : event.End == FileEnd::Failed ? FileFate::Failed
                            : offered                      ? FileFate::CutShort
                                      : FileFate::NotOffered;
      Write(item, fate, size, 0);
    }
    Offered = false;
  }

  // At the session's end: the file in flight and every one after it.
  void Close() {
    while (Next < Items->size()) {
      const bool inFlight =
          Offered && Index < ItemOf->size() && (*ItemOf)[Index] == Next;
      Write(Next, inFlight ? FileFate::NotEnded : FileFate::NotOffered,
            (*Items)[Next].Bytes, 0);
    }
  }
};

}  // namespace

std::vector<SendItem> PlanSend(const std::vector<std::string>& names,
                               const std::string& cwd) {
  std::vector<SendItem> items;
  for (const std::string& name : names) {
    SendItem item;
    item.ListedName = name;
    item.FullName = MakeAbsolute(cwd, name);
    if (SplitsLogItem(name)) {
      item.Problem = "cannot send " + item.FullName +
                     ": a blank, tab or CR in a name cannot be logged";
      item.Reason = "name cannot be logged";
      items.push_back(item);
      continue;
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
      item.Bytes = static_cast<std::uint64_t>(info.st_size);
      item.ModifiedSeconds = static_cast<std::int64_t>(info.st_mtime);
      item.Mode = static_cast<std::uint32_t>(info.st_mode & 07777);
    }
    if (fd >= 0) SystemCalls.Close(fd);
    items.push_back(item);
  }
  return items;
}

SessionResult UnsentFiles(const SessionOptions& options,
                          const std::vector<SendItem>& items,
                          const std::string& why) {
  Ledger ledger;
  BeginLedger(ledger, options, true);
  for (const SendItem& item : items) {
    LogRecord record;
    record.Bytes = item.Bytes;
    record.BlockBytes = BlockBytesOf(options.Kind);
    record.Name = item.ListedName;
    FileFacts facts;
    facts.Fate = FileFate::NotOffered;
    facts.Problem = item.Reason.empty() ? why : item.Reason;
    LedgerRecord(ledger, facts, record);
  }
  SessionResult result;
  TakeLedger(result, ledger);
  return result;
}

SessionResult RunSend(const SessionOptions& options,
                      const std::vector<SendItem>& items, Line& line) {
  SessionResult result;
  std::vector<OutgoingFile> files;
  PathFileSource source;
  std::vector<std::size_t> itemOf;  // files[k] is items[itemOf[k]]
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].Sendable) continue;
    OutgoingFile file;
    file.Name = BaseName(items[i].FullName);
    file.Bytes = items[i].Bytes;
    file.ModifiedSeconds = items[i].ModifiedSeconds;
    file.Mode = items[i].Mode;
    files.push_back(file);
    source.Paths.push_back(items[i].FullName);
    itemOf.push_back(i);
  }
  SendLedger ledger;
  ledger.Items = &items;
  ledger.ItemOf = &itemOf;
  ledger.BlockBytes = BlockBytesOf(options.Kind);
  BeginLedger(ledger.Book, options, true);
  if (files.empty()) {
    ledger.Close();
    TakeLedger(result, ledger.Book);
    result.AllTransferred = items.empty() && !result.LogFailed;
    return result;
  }
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const OutgoingFile& file : files) names.push_back(file.Name);
  display::TransferView view = display::SendView(names);
  for (const SendItem& item : items)
    if (!item.Sendable)
      display::AddUnsendable(view, BaseName(item.FullName), item.Reason);
  BeginWatch(ledger.Watch, line, std::move(view), options.Pump.IdleLimitMillis);
  PumpEnd pumpEnd = PumpEnd::Finished;
  SessionEnd end = SessionEnd::Failed;
  if (options.Kind == Protocol::Zmodem8k) {
    ZmodemSender machine;
    InitZmodemSender(machine, files, &source, kZmodemBlockBytes);
    end = RunMachine(machine, line, options, ledger, pumpEnd);
  } else {
    YmodemSender machine;
    InitYmodemSender(machine, files, &source);
    end = RunMachine(machine, line, options, ledger, pumpEnd);
  }
  ledger.Book.Session.Stop = StopOf(pumpEnd, end);
  EndWatch(ledger.Watch, ledger.Book.Session.Stop, NowMillis());
  ledger.Close();
  TakeLedger(result, ledger.Book);
  result.AllTransferred = end == SessionEnd::Complete &&
                          result.Complete == result.Files && !result.LogFailed;
  return result;
}

}  // namespace vizave
