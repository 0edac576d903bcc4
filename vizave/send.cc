// send.cc - sends the whole send list in one sz run.
//
// The caller's side runs one rz for the whole batch, so every file goes in
// one session. sz names each file as it starts it and closes each complete
// one with a "Bytes Sent: n" line; entries are matched to the list in order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine_limits.h"
#include "lrzsz_command.h"
#include "lrzsz_progress.h"
#include "names.h"
#include "session.h"
#include "transfer.h"

namespace vizave {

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
      items.push_back(item);
      continue;
    }
    int fd = open(item.FullName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info;
    if (fd < 0) {
      item.Problem = "cannot send " + item.FullName + ": " + strerror(errno);
    } else if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      item.Problem = "cannot send " + item.FullName + ": not a regular file";
    } else {
      item.Sendable = true;
      item.Bytes = static_cast<std::uint64_t>(info.st_size);
    }
    if (fd >= 0) close(fd);
    items.push_back(item);
  }
  return items;
}

std::vector<LogRecord> UnsentRecords(const std::vector<SendItem>& items,
                                     unsigned blockBytes) {
  std::vector<LogRecord> records;
  for (const SendItem& item : items) {
    LogRecord record;
    record.Status = 'E';
    record.Bytes = item.Bytes;
    record.BlockBytes = blockBytes;
    record.Name = item.ListedName;
    records.push_back(record);
  }
  return records;
}

SessionResult RunSend(const EngineArguments& arguments,
                      const std::vector<SendItem>& items, Line& line) {
  unsigned block = BlockBytesOf(arguments.Kind);
  SessionResult result;
  result.Records = UnsentRecords(items, block);
  std::vector<std::string> paths;
  std::vector<std::size_t> sentIndex;  // paths[k] is items[sent_index[k]]
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].Sendable) continue;
    paths.push_back(items[i].FullName);
    sentIndex.push_back(i);
  }
  if (paths.empty()) {
    result.AllTransferred = items.empty();
    return result;
  }
  Child child;
  std::string error;
  if (!StartLrzsz(SenderCommand(arguments.Kind, paths), -1, line, child,
                  error)) {
    result.Errors.push_back(error);
    return result;
  }
  ProgressTracker tracker;
  RelayResult relay =
      RunSessionRelay(arguments, line, child, false, paths.size(), tracker);
  // After a reposition or a refusal sz reports files the caller completed
  // as "skipped" and gives them no closing line. sz moves on from a file
  // only when the caller has it whole or turned it down, so in a session
  // that ended well a skipped file the caller did not turn down was
  // delivered.
  const bool sessionOk = arguments.Kind == Protocol::Zmodem8k &&
                         LrzszSucceeded(relay) && tracker.SessionComplete;
  bool all = true;
  for (std::size_t k = 0; k < sentIndex.size(); ++k) {
    LogRecord& record = result.Records[sentIndex[k]];
    if (k >= tracker.Files.size()) {
      all = false;  // never started
      continue;
    }
    const FileProgress& file = tracker.Files[k];
    if (file.State == FileState::Done ||
        (file.State == FileState::Skipped && sessionOk &&
         file.RefusalsAfter == file.RefusalsBefore)) {
      record.Status = 'S';
      record.ElapsedNanos = file.EndNanos - file.StartNanos;
    } else {
      all = false;
      if (file.State == FileState::Started)
        record.Status = InFlightStatus(relay.End, arguments.WatchCarrier);
    }
  }
  result.AllTransferred = all && paths.size() == items.size();
  return result;
}

}  // namespace vizave
