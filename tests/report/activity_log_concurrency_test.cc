// activity_log_concurrency_test.cc - twenty processes appending to one
// activity log at the same time leave only whole lines, none lost.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "capture.h"
#include "report/activity_log.h"

namespace {

constexpr int kWriters = 20;
constexpr int kLinesEach = 100;

ClockReading FixedClock() { return {5, 1, 14, 3, 27}; }

// A long name, so that a torn write would show inside a line.
std::string NameOf(int writer, int line) {
  const std::string id =
      "W" + std::to_string(writer) + "-L" + std::to_string(line) + "-";
  return id + std::string(150 - id.size(), char('a' + writer));
}

std::string ExpectedLine(int writer, int line) {
  return "= 05 Jan 14:03:27 OPUS DL-Zapta8K " + NameOf(writer, line) +
         " (sent)";
}

// Writes this writer's lines once the gate opens, then ends the process.
[[noreturn]] void RunWriter(int writer, int gate) {
  alarm(60);  // bound: a writer that never gets going ends itself
  char c;
  (void)!read(gate, &c, 1);
  for (int line = 0; line < kLinesEach; ++line) {
    TransferRecord record{};
    record.Status = StatusOf('S');
    record.FileName = MakeFixed(NameOf(writer, line));
    WriteActivityLine(record, Direction::Send, MakeFixed("OPUS.LOG"));
  }
  _exit(0);
}

TEST(ActivityLogConcurrencyTest, TwentyWritersLeaveOnlyWholeLines) {
  test::ScopedTempDir dir;
  test::WriteFileBytes("OPUS.LOG", "");
  InitMonthAbbreviations();
  SetClockForTesting(FixedClock);

  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(gate[1]);
      RunWriter(writer, gate[0]);
    }
    children.push_back(pid);
  }
  // Closing the gate's write end releases every writer at once.
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  SetClockForTesting(nullptr);

  std::set<std::string> expected;
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int line = 0; line < kLinesEach; ++line) {
      expected.insert(ExpectedLine(writer, line));
    }
  }
  const std::string bytes = test::ReadFileBytes("OPUS.LOG");
  ASSERT_TRUE(bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n");
  std::set<std::string> seen;
  int lines = 0;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", start);
    const std::string line = bytes.substr(start, end - start);
    EXPECT_EQ(expected.count(line), 1u) << "torn line: " << line;
    EXPECT_TRUE(seen.insert(line).second) << "twice: " << line;
    ++lines;
    start = end + 2;
  }
  EXPECT_EQ(lines, kWriters * kLinesEach);
}

}  // namespace
