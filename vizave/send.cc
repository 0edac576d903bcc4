// send.cc - sends the whole send list in one protocol session.
//
// The caller's side runs one receiver for the whole batch, so every file
// goes in one session. A file is S only when the receiver confirmed all of
// it (the machine's Delivered); one it declined or that failed is E, one cut
// short in flight E or L, one never offered E.
#include "send.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "engine_limits.h"
#include "line/pump.h"
#include "protocol/ymodem_send.h"
#include "protocol/zmodem_send.h"
#include "session.h"
#include "store/file_source.h"
#include "store/names.h"
#include "system.h"

namespace vizave {
namespace {

// What the events said of one file of the machine's list.
struct SentFile {
  bool Offered = false;
  bool Ended = false;
  FileEnd End = FileEnd::Failed;
  std::uint64_t StartOffset = 0;
  std::int64_t StartMillis = 0;
  std::int64_t EndMillis = 0;
};

struct SendLedger : SessionLedger {
  std::vector<SentFile> Files;

  void OnEvent(const FileEvent& event, std::int64_t now) override {
    WatchEvent(Watch, event, now);
    if (event.Index >= Files.size()) return;
    SentFile& file = Files[event.Index];
    switch (event.Kind) {
      case EventKind::Offered:
        file.Offered = true;
        file.StartMillis = now;
        break;
      case EventKind::Started:
        file.StartOffset = event.Bytes;
        break;
      case EventKind::Progress:
        break;
      case EventKind::Ended:
        file.Ended = true;
        file.End = event.End;
        file.EndMillis = now;
        break;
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
      item.Why = "name cannot be logged";
      items.push_back(item);
      continue;
    }
    int fd = SystemCalls.Open(item.FullName.c_str(),
                              O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    struct stat info;
    if (fd < 0) {
      item.Why = errno == ENOENT ? "not found" : strerror(errno);
      item.Problem = "cannot send " + item.FullName + ": " + strerror(errno);
    } else if (SystemCalls.StatOpen(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      item.Problem = "cannot send " + item.FullName + ": not a regular file";
      item.Why = "not a regular file";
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

std::vector<LogRecord> UnsentRecords(const std::vector<SendItem>& items,
                                     unsigned blockBytes) {
  std::vector<LogRecord> records;
  for (const SendItem& item : items) {
    LogRecord record;
    record.Status = kStatusFailed;
    record.Bytes = item.Bytes;
    record.BlockBytes = blockBytes;
    record.Name = item.ListedName;
    records.push_back(record);
  }
  return records;
}

SessionResult RunSend(const EngineArguments& arguments,
                      const std::vector<SendItem>& items, Line& line) {
  const unsigned block = BlockBytesOf(arguments.Kind);
  SessionResult result;
  result.Records = UnsentRecords(items, block);
  for (const SendItem& item : items)
    result.Why.push_back(item.Sendable ? "not sent" : item.Why);
  std::vector<OutgoingFile> files;
  PathFileSource source;
  std::vector<std::size_t> sentIndex;  // files[k] is items[sentIndex[k]]
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].Sendable) continue;
    OutgoingFile file;
    file.Name = BaseName(items[i].FullName);
    file.Bytes = items[i].Bytes;
    file.ModifiedSeconds = items[i].ModifiedSeconds;
    file.Mode = items[i].Mode;
    files.push_back(file);
    source.Paths.push_back(items[i].FullName);
    sentIndex.push_back(i);
  }
  if (files.empty()) {
    result.AllTransferred = items.empty();
    return result;
  }
  SendLedger ledger;
  ledger.Files.resize(files.size());
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const OutgoingFile& file : files) names.push_back(file.Name);
  display::TransferView view = display::SendView(names);
  for (const SendItem& item : items)
    if (!item.Sendable)
      display::AddUnsendable(view, BaseName(item.FullName), item.Why);
  BeginWatch(ledger.Watch, line, std::move(view));
  PumpEnd pumpEnd = PumpEnd::Finished;
  SessionEnd end = SessionEnd::Failed;
  if (arguments.Kind == Protocol::Zmodem8k) {
    ZmodemSender machine;
    InitZmodemSender(machine, files, &source, kZmodemBlockBytes);
    end = RunMachine(machine, line, arguments, ledger, pumpEnd);
  } else {
    YmodemSender machine;
    InitYmodemSender(machine, files, &source);
    end = RunMachine(machine, line, arguments, ledger, pumpEnd);
  }
  EndWatch(ledger.Watch, pumpEnd, end, NowMillis());
  result.Stop = StopWords(pumpEnd, end);
  bool all = end == SessionEnd::Complete;
  for (std::size_t k = 0; k < sentIndex.size(); ++k) {
    LogRecord& record = result.Records[sentIndex[k]];
    std::string& why = result.Why[sentIndex[k]];
    const SentFile& file = ledger.Files[k];
    if (file.Ended && file.End == FileEnd::Delivered) {
      record.Status = kStatusSent;
      // A resumed file was sent from where the caller's copy ended.
      record.Bytes = items[sentIndex[k]].Bytes > file.StartOffset
                         ? items[sentIndex[k]].Bytes - file.StartOffset
                         : 0;
      record.ElapsedNanos = ElapsedNanos(file.StartMillis, file.EndMillis);
      why.clear();
      continue;
    }
    all = false;
    if (file.Ended && file.End == FileEnd::Refused) why = "refused";
    if (file.Ended && file.End == FileEnd::Failed) why = "failed";
    if (file.Offered && (!file.Ended || file.End == FileEnd::CutShort)) {
      record.Status = InFlightStatus(pumpEnd, arguments.WatchCarrier);
      why = InFlightWhy(result.Stop);
    }
  }
  result.AllTransferred = all && files.size() == items.size();
  return result;
}

}  // namespace vizave
