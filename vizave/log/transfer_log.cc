// transfer_log.cc - formats and writes transfer-log lines.
//
// A line is composed whole in memory and written with one write(2), so a
// reader never sees half a record. Write failures are reported, not
// retried, apart from EINTR and short writes.
#include "log/transfer_log.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "log/log_item.h"
#include "system.h"

namespace vizave {

std::uint32_t CharsPerSecond(const LogRecord& record) {
  if (record.ElapsedNanos <= 0) return 0;
  constexpr std::int64_t kOneMilli = 1000000;
  std::int64_t nanos =
      record.ElapsedNanos < kOneMilli ? kOneMilli : record.ElapsedNanos;
  // long double: bytes * 1e9 would overflow 64 bits above 18 GB.
  long double cps = static_cast<long double>(record.Bytes) * 1e9L /
                    static_cast<long double>(nanos);
  constexpr std::uint32_t kLimit = UINT32_MAX / 10;
  if (cps > kLimit) return kLimit;
  return static_cast<std::uint32_t>(cps);
}

std::string FormatLogLine(const LogRecord& record) {
  std::uint32_t cps = CharsPerSecond(record);
  char numbers[128];
  std::snprintf(numbers, sizeof numbers,
                "%c %" PRIu64 " %" PRIu32 " bps %" PRIu32
                " cps %u errors 0 %u ",
                record.Status, record.Bytes, cps * 10, cps, record.Errors,
                record.BlockBytes);
  return numbers + LogSafeName(record.Name) + " -1" + kLogLineEnd;
}

bool OpenTransferLog(const std::string& path, TransferLog& log,
                     std::string& error) {
  log.Path = path;
  log.TempPath = path + kLogTempSuffix;
  SystemCalls.Unlink(log.TempPath.c_str());
  log.Fd = SystemCalls.Open(
      log.TempPath.c_str(),
      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (log.Fd < 0) {
    error =
        "cannot create transfer log " + log.TempPath + ": " + strerror(errno);
    return false;
  }
  return true;
}

bool WriteLogRecord(TransferLog& log, const LogRecord& record,
                    std::string& error) {
  std::string line = FormatLogLine(record);
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n =
        SystemCalls.Write(log.Fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::string("cannot write transfer log: ") + strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool CommitTransferLog(TransferLog& log, std::string& error) {
  // fsync: a disk that fills can refuse the data only when it is flushed.
  if (SystemCalls.Sync(log.Fd) != 0 && errno != EINVAL) {
    error = std::string("cannot write transfer log: ") + strerror(errno);
    AbandonTransferLog(log);
    return false;
  }
  SystemCalls.Close(log.Fd);
  log.Fd = -1;
  if (SystemCalls.Rename(log.TempPath.c_str(), log.Path.c_str()) != 0) {
    error = "cannot put transfer log in place as " + log.Path + ": " +
            strerror(errno);
    SystemCalls.Unlink(log.TempPath.c_str());
    return false;
  }
  return true;
}

void AbandonTransferLog(TransferLog& log) {
  if (log.Fd >= 0) SystemCalls.Close(log.Fd);
  log.Fd = -1;
  if (!log.TempPath.empty()) SystemCalls.Unlink(log.TempPath.c_str());
}

void RemoveTransferLog(TransferLog& log) {
  AbandonTransferLog(log);
  SystemCalls.Unlink(log.Path.c_str());
}

}  // namespace vizave
