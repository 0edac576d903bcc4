// activity_log_test.cc - activity-log lines appended to real logs with the
// clock fixed: date and time pieces, bodies by direction, status texts,
// one clock reading and one write per line, and a missing log.
#include "report/activity_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "capture.h"
#include "platform/system_calls.h"

namespace {

using test::ReadFileBytes;
using test::RunInChild;
using test::ScopedTempDir;
using test::WriteFileBytes;

// What FixedClock returns. The fields are day, month, hour, minute and second: {5, 1, 14, 3, 27}
// is shown as 05 Jan 14:03:27.
ClockReading Now;
// Set to 0 by SetUp; MidnightClock depends on that to know its first call.
int ClockReads = 0;

// The clock of the tests: Now, counted.
ClockReading FixedClock() {
  ++ClockReads;
  return Now;
}

// A clock read just before midnight that has passed it on any later read.
ClockReading MidnightClock() {
  // A line that read the clock twice would join the old date to the new time, giving 05 Jan
  // 00:00:00.
  return ClockReads++ == 0 ? ClockReading{5, 1, 23, 59, 59}
                           : ClockReading{6, 1, 0, 0, 0};
}

// The record starts out zeroed; only the status and the name are set, which is what the tests here
// vary.
TransferRecord Record(char status, const char* name) {
  TransferRecord r{};
  r.Status = StatusOf(status);
  r.FileName = MakeFixed(name);
  return r;
}

// Runs each test in its own directory with the month names filled in and the clock fixed, so that
// whole lines can be compared byte for byte.
class ActivityLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMonthAbbreviations();
    Now = {5, 1, 14, 3, 27};
    ClockReads = 0;
    SetClockForTesting(FixedClock);
  }
  // The clock and the system calls are shared by the whole process, so both are put back even when
  // a test replaced only one.
  void TearDown() override {
    SetClockForTesting(nullptr);
    SystemCalls = kRealSystemCalls;
  }

  // The bytes one line adds to an existing log.
  std::string LineOf(const TransferRecord& record, Direction direction) {
    // The log must exist, since a missing one ends the program. Emptying it first means that the
    // bytes read back belong to this one line.
    WriteFileBytes("OPUS.LOG", "");
    WriteActivityLine(record, direction, MakeFixed("OPUS.LOG"));
    return ReadFileBytes("OPUS.LOG");
  }

  ScopedTempDir dir_;
};

TEST_F(ActivityLogTest, DateAndTimePieces) {
  struct Row {
    ClockReading Clock;
    const char* Date;
    const char* Time;
  };
  // Single digits are padded with a zero in the day and in each part of the time, as 09:05:03
  // shows.
  const Row rows[] = {
      {{5, 1, 14, 3, 27}, "05 Jan", "14:03:27"},
      {{7, 10, 9, 5, 3}, "07 Oct", "09:05:03"},
      {{31, 12, 23, 59, 59}, "31 Dec", "23:59:59"},
      {{1, 2, 0, 0, 0}, "01 Feb", "00:00:00"},
      {{10, 3, 10, 10, 10}, "10 Mar", "10:10:10"},
  };
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (const Row& row : rows) {
    EXPECT_EQ(View(DateTextOf(row.Clock)), row.Date);
    EXPECT_EQ(View(TimeTextOf(row.Clock)), row.Time);
  }
  // Goes through all twelve months, so that a month name out of its place is found. The table
  // above has only five of them.
  for (int month = 1; month <= 12; ++month) {
    EXPECT_EQ(View(DateTextOf({28, month, 0, 0, 0})),
              std::string("28 ") + months[month - 1]);
  }
}

TEST_F(ActivityLogTest, LinesByDirectionAndStatus) {
  struct Row {
    Direction Way;
    char Status;
    const char* Name;
    const char* Expected;
  };
  // Send gives the DL tag and Get the UL tag; Neither leaves out both tag and name. An X under Get
  // also leaves out the name, hence the two spaces before "(aborted)", while an E under Get keeps
  // it. A letter without a text of its own, such as T, Z or the space, is written as it stands.
  const Row rows[] = {
      {Direction::Send, 'S', "C:\\FILES\\DEMO.ZIP",
       "= 05 Jan 14:03:27 OPUS DL-Zapta8K C:\\FILES\\DEMO.ZIP (sent)\r\n"},
      {Direction::Get, 'X', "/up/A.ZIP",
       "= 05 Jan 14:03:27 OPUS UL-Zapta8K  (aborted)\r\n"},
      {Direction::Send, 'X', "A.ZIP",
       "= 05 Jan 14:03:27 OPUS DL-Zapta8K A.ZIP (aborted)\r\n"},
      {Direction::Get, 'R', "/home/opus/up/b.zip",
       "= 05 Jan 14:03:27 OPUS UL-Zapta8K /home/opus/up/b.zip (rec'd)\r\n"},
      {Direction::Get, 'E', "B.ZIP",
       "= 05 Jan 14:03:27 OPUS UL-Zapta8K B.ZIP (aborted)\r\n"},
      {Direction::Send, 'E', "B.ZIP",
       "= 05 Jan 14:03:27 OPUS DL-Zapta8K B.ZIP (aborted)\r\n"},
      {Direction::Send, 'L', "B.ZIP",
       "= 05 Jan 14:03:27 OPUS DL-Zapta8K B.ZIP (CD low)\r\n"},
      {Direction::Send, 'Q', "B.ZIP",
       "= 05 Jan 14:03:27 OPUS DL-Zapta8K B.ZIP (leech)\r\n"},
      {Direction::Send, 'T', "B.ZIP",
       "= 05 Jan 14:03:27 OPUS DL-Zapta8K B.ZIP T\r\n"},
      {Direction::Get, 'Z', "B.ZIP",
       "= 05 Jan 14:03:27 OPUS UL-Zapta8K B.ZIP Z\r\n"},
      {Direction::Send, ' ', "B.ZIP",
       "= 05 Jan 14:03:27 OPUS DL-Zapta8K B.ZIP  \r\n"},
      {Direction::Send, 'S', "B.ZIP",
       "= 05 Jan 14:03:27 OPUS DL-Zapta8K B.ZIP (sent)\r\n"},
      {Direction::Get, 'R', "B.ZIP",
       "= 05 Jan 14:03:27 OPUS UL-Zapta8K B.ZIP (rec'd)\r\n"},
      {Direction::Neither, 'S', "B.ZIP", "= 05 Jan 14:03:27 OPUS  (sent)\r\n"},
      {Direction::Neither, 'X', "B.ZIP",
       "= 05 Jan 14:03:27 OPUS  (aborted)\r\n"},
      {Direction::Neither, 'T', "B.ZIP", "= 05 Jan 14:03:27 OPUS  T\r\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(LineOf(Record(row.Status, row.Name), row.Way), row.Expected)
        << int(row.Way) << " '" << row.Status << "'";
  }
}

TEST_F(ActivityLogTest, AppendsAfterWhatTheLogHolds) {
  // The log ends in a Ctrl-Z byte. New lines go after it; it is neither removed nor taken as the
  // end of the file.
  const std::string before = "= 07 Oct 09:00:00 OPUS Begin, v1.73\r\n\x1A";
  WriteFileBytes("OPUS.LOG", before);
  // Changes the time that FixedClock, already in place, will return for both lines.
  Now = {7, 10, 9, 5, 3};
  WriteActivityLine(Record('S', "A.ZIP"), Direction::Send,
                    MakeFixed("OPUS.LOG"));
  WriteActivityLine(Record('X', "B.ZIP"), Direction::Get,
                    MakeFixed("OPUS.LOG"));
  EXPECT_EQ(ReadFileBytes("OPUS.LOG"),
            before +
                "= 07 Oct 09:05:03 OPUS DL-Zapta8K A.ZIP (sent)\r\n"
                "= 07 Oct 09:05:03 OPUS UL-Zapta8K  (aborted)\r\n");
}

TEST_F(ActivityLogTest, LongestNameIsWrittenWhole) {
  // The name alone fills a FixedString, so the finished line with its date, tag and status is
  // longer than one can hold. A line built in a FixedString would lose its end.
  const std::string name(kFixedCapacity, 'N');
  EXPECT_EQ(LineOf(Record('R', name.c_str()), Direction::Get),
            "= 05 Jan 14:03:27 OPUS UL-Zapta8K " + name + " (rec'd)\r\n");
}

TEST_F(ActivityLogTest, DateAndTimeComeFromOneClockReading) {
  // Takes the place of FixedClock from SetUp. ClockReads is still 0, so the first reading is the
  // one before midnight.
  SetClockForTesting(MidnightClock);
  EXPECT_EQ(LineOf(Record('S', "A.ZIP"), Direction::Send),
            "= 05 Jan 23:59:59 OPUS DL-Zapta8K A.ZIP (sent)\r\n");
}

// Counted at namespace scope because the replacement Write captures nothing.
int LogWrites = 0;

// A line put out in several writes could be mixed with lines that other processes append to the
// same log.
TEST_F(ActivityLogTest, EachLineIsOneWrite) {
  WriteFileBytes("OPUS.LOG", "");
  // Counts writes to any descriptor made through SystemCalls, so an extra write elsewhere would
  // show as well.
  SystemCalls.Write = [](int fd, const void* data, std::size_t size) {
    ++LogWrites;
    return kRealSystemCalls.Write(fd, data, size);
  };
  LogWrites = 0;
  WriteActivityLine(Record('S', "C:\\FILES\\DEMO.ZIP"), Direction::Send,
                    MakeFixed("OPUS.LOG"));
  WriteActivityLine(Record('X', "A.ZIP"), Direction::Get,
                    MakeFixed("OPUS.LOG"));
  EXPECT_EQ(LogWrites, 2);
}

TEST_F(ActivityLogTest, MissingLogEndsTheProgram) {
  struct Row {
    const char* Path;
    const char* Message;
  };
  // A missing file and a missing directory give different messages. An empty path leaves out the
  // parentheses altogether.
  const Row rows[] = {
      {"OPUS.LOG", "Open : file not found (OPUS.LOG)"},
      {"nodir/OPUS.LOG", "Open : path not found (nodir/OPUS.LOG)"},
      {"", "Open : file not found"},
  };
  for (const Row& row : rows) {
    // A log that cannot be opened ends the process, so the call is made in a child and judged by
    // its output and exit code.
    const test::ChildOutcome outcome = RunInChild([&] {
      WriteActivityLine(Record('S', "A.ZIP"), Direction::Send,
                        MakeFixed(row.Path));
    });
    EXPECT_EQ(outcome.ExitCode, 1) << row.Path;
    EXPECT_EQ(outcome.Stdout, row.Message);
    // The log is opened only if it exists; a wrong path must not leave a new file behind.
    EXPECT_FALSE(test::PathExists("OPUS.LOG")) << "log created";
  }
}

// The check before the engine starts meets the failure the first line
// would meet, and leaves the log as it was.
TEST_F(ActivityLogTest, CheckBeforeTheTransfer) {
  ::mkdir("logdir", 0755);
  WriteFileBytes("OPUS.LOG", "kept\r\n");
  struct Row {
    const char* Path;
    int ExitCode;
    const char* Message;
  };
  // A directory in the log's place counts as access denied. A log that can be opened gives no
  // output and exit code 0, so the run can go on.
  const Row rows[] = {
      {"OPUS.LOG", 0, ""},
      {"missing.log", 1, "Open : file not found (missing.log)"},
      {"nodir/opus.log", 1, "Open : path not found (nodir/opus.log)"},
      {"logdir", 1, "Open : access denied (logdir)"},
  };
  for (const Row& row : rows) {
    const test::ChildOutcome outcome =
        RunInChild([&] { CheckActivityLog(MakeFixed(row.Path)); });
    EXPECT_EQ(outcome.ExitCode, row.ExitCode) << row.Path;
    EXPECT_EQ(outcome.Stdout, row.Message);
  }
  // Checked after all the rows: the good row wrote nothing into the log, and the failing ones
  // created no file.
  EXPECT_EQ("kept\r\n", ReadFileBytes("OPUS.LOG"));
  EXPECT_FALSE(test::PathExists("missing.log"));
}

}  // namespace
