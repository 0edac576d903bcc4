// transfer_log.cc - formats and writes transfer-log lines.
//
// A line is composed whole in memory and written with one write(2), so a
// reader never sees half a record. Write failures are reported, not
// retried, apart from EINTR and short writes.
#include "transfer_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "names.h"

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
  return numbers + LogSafeName(record.Name) + " -1\r\n";
}

bool OpenTransferLog(const std::string& path, TransferLog* log,
                     std::string* error) {
  log->Fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log->Fd < 0) {
    *error = "cannot create transfer log " + path + ": " + strerror(errno);
    return false;
  }
  return true;
}

bool WriteLogRecord(TransferLog* log, const LogRecord& record,
                    std::string* error) {
  std::string line = FormatLogLine(record);
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = write(log->Fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = std::string("cannot write transfer log: ") + strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void CloseTransferLog(TransferLog* log) {
  if (log->Fd >= 0) close(log->Fd);
  log->Fd = -1;
}

}  // namespace vizave
