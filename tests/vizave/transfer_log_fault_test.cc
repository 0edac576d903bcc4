// transfer_log_fault_test.cc - a transfer log that cannot be written whole
// leaves no log, through the table of system calls.
//
// Each row makes one step fail (the create, a record's write, the flush,
// the rename into place) and goes the way the engine's entry does: on a
// failed record the log is abandoned, a failed commit cleans up itself.
// Then neither the log nor its temporary file is left, and the message
// names the step and the system's reason. A short write is no failure: the
// rest of the line follows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "capture.h"
#include "log/transfer_log.h"
#include "platform/system_calls.h"

namespace vizave {
namespace {

LogRecord Sent() {
  LogRecord record;
  record.Status = 'S';
  record.Bytes = 1000;
  record.ElapsedNanos = 1000000000;
  record.BlockBytes = 8192;
  record.Name = "/opus/files/demo.zip";
  return record;
}

// Only the log's own file fails: the test's output goes on.
bool IsLogFile(int fd) { return fd > 2; }

int Injected = 0;

int FailedOpen(const char*, int, mode_t) {
  errno = EACCES;
  return -1;
}
ssize_t FailedWrite(int fd, const void* data, std::size_t size) {
  if (!IsLogFile(fd)) return kRealSystemCalls.Write(fd, data, size);
  errno = Injected;
  return -1;
}
ssize_t HalfWrite(int fd, const void* data, std::size_t size) {
  if (!IsLogFile(fd)) return kRealSystemCalls.Write(fd, data, size);
  return kRealSystemCalls.Write(fd, data, size > 1 ? size / 2 : size);
}
int FailedSync(int) {
  errno = ENOSPC;
  return -1;
}
int FailedRename(const char*, const char*) {
  errno = EIO;
  return -1;
}

enum class Step { Create, Write, Commit, None };

struct Row {
  const char* Name;
  void (*Inject)();
  const char* Message;
  int Errno;  // for FailedWrite
  Step Fails;
};

class TransferLogFaultTest : public ::testing::Test {
 protected:
  void TearDown() override { SystemCalls = kRealSystemCalls; }
  test::ScopedTempDir dir_;
};

TEST_F(TransferLogFaultTest, EachStepThatFailsLeavesNoLog) {
  const Row rows[] = {
      {"the create refused", [] { SystemCalls.Open = FailedOpen; },
       "cannot create transfer log xfer01.log.part: Permission denied", 0,
       Step::Create},
      {"ENOSPC on a record's write", [] { SystemCalls.Write = FailedWrite; },
       "cannot write transfer log: No space left on device", ENOSPC,
       Step::Write},
      {"EFBIG on a record's write", [] { SystemCalls.Write = FailedWrite; },
       "cannot write transfer log: File too large", EFBIG, Step::Write},
      {"ENOSPC on the flush", [] { SystemCalls.Sync = FailedSync; },
       "cannot write transfer log: No space left on device", 0, Step::Commit},
      {"the rename into place failed",
       [] { SystemCalls.Rename = FailedRename; },
       "cannot put transfer log in place as xfer01.log: Input/output error", 0,
       Step::Commit},
      {"half of each write", [] { SystemCalls.Write = HalfWrite; }, "", 0,
       Step::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // (the driver erases an earlier run's log before it starts the engine)
    ::unlink("xfer01.log");
    Injected = row.Errno;
    SystemCalls = kRealSystemCalls;
    row.Inject();
    TransferLog log;
    std::string error;
    Step failed = Step::None;
    if (!OpenTransferLog("xfer01.log", log, error)) {
      failed = Step::Create;
    } else if (!WriteLogRecord(log, Sent(), error) ||
               !WriteLogRecord(log, Sent(), error)) {
      failed = Step::Write;
      AbandonTransferLog(log);
    } else if (!CommitTransferLog(log, error)) {
      failed = Step::Commit;
    }
    SystemCalls = kRealSystemCalls;
    EXPECT_EQ(row.Fails, failed);
    EXPECT_EQ(row.Message, error);
    EXPECT_FALSE(test::PathExists("xfer01.log.part"));
    if (row.Fails == Step::None) {
      const std::string line = FormatLogLine(Sent());
      EXPECT_EQ(line + line, test::ReadFileBytes("xfer01.log"));
    } else {
      EXPECT_FALSE(test::PathExists("xfer01.log"))
          << test::ReadFileBytes("xfer01.log");
    }
  }
}

}  // namespace
}  // namespace vizave
