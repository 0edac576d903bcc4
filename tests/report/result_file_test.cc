// result_file_test.cc - transfer logs turned into the result file and the
// activity lines, bytes compared whole, with the clock fixed.
#include "report/result_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "capture.h"
#include "platform/system_calls.h"
#include "report/activity_log.h"

namespace {

using test::PathExists;
using test::ReadFileBytes;
using test::RunInChild;
using test::ScopedTempDir;
using test::WriteFileBytes;

// Day, hour, minute and second are single digits, so each must be padded: 07 Oct 09:05:03.
ClockReading FixedClock() { return {7, 10, 9, 5, 3}; }

// A transfer-log line as the engine writes it, with its line end.
std::string Line(char status, const std::string& size,
                 const std::string& name) {
  // The name is the eleventh item of the line, after the status letter, the size and eight items
  // of figures and words, with one more item behind it. The tests that lengthen or drop items rely
  // on this order.
  return std::string(1, status) + " " + size +
         " 19200 bps 1811 cps 0 errors 63 1024 " + name + " -1\r\n";
}

// One log with every status letter of the table, lower-case ones, one
// letter not in the table, sizes 0 and 4294967295 and both kinds of slash.
const std::string kEveryStatus =
    Line('S', "512", "C:\\FILES\\DEMO.ZIP") + Line('r', "0", "/up/a.zip") +
    Line('Q', "4294967295", "B.ZIP") + Line('x', "10", "C.ZIP") +
    Line('L', "11", "D.ZIP") + Line('E', "12", "E.ZIP") +
    Line('T', "13", "up/F.ZIP") + Line('S', "512", "C:\\FILES\\DEMO.ZIP");

// Each test starts in its own directory with an empty activity log, because the log has to exist
// before a line can be added.
class ResultFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMonthAbbreviations();
    SetClockForTesting(FixedClock);
    WriteFileBytes("OPUS.LOG", "");
  }
  void TearDown() override {
    SetClockForTesting(nullptr);
    SystemCalls = kRealSystemCalls;
  }

  // Runs the whole conversion with no drives mapped, so names come out just as the transfer log
  // gives them.
  void Process(Direction direction, const char* log = "OPUS.LOG") {
    ProcessTransferLog(MakeFixed("EZapta01.log"), MakeFixed("xfer01.log"),
                       direction, MakeFixed(log), EmptyDriveMap());
  }

  ScopedTempDir dir_;
};

TEST_F(ResultFileTest, EveryStatusByDirection) {
  struct Row {
    Direction Way;
    std::string Result;
    std::string Activity;
  };
  const std::string head = "= 07 Oct 09:05:03 OPUS ";
  // S, R, Q and T give a result line, while X, L and E give only an activity line, so eight log
  // lines make five result lines. Small letters count as capitals, and the file logged twice is
  // reported twice. With Direction::Neither the leading word and the name are left out, and only
  // the size follows the space.
  const Row rows[] = {
      {Direction::Send,
       "Sent C:\\FILES\\DEMO.ZIP 512\r\n"
       "Sent /up/a.zip 0\r\n"
       "Sent B.ZIP 4294967295\r\n"
       "Sent up/F.ZIP 13\r\n"
       "Sent C:\\FILES\\DEMO.ZIP 512\r\n",
       head + "DL-Zapta8K C:\\FILES\\DEMO.ZIP (sent)\r\n" + head +
           "DL-Zapta8K /up/a.zip (rec'd)\r\n" + head +
           "DL-Zapta8K B.ZIP (leech)\r\n" + head +
           "DL-Zapta8K C.ZIP (aborted)\r\n" + head +
           "DL-Zapta8K D.ZIP (CD low)\r\n" + head +
           "DL-Zapta8K E.ZIP (aborted)\r\n" + head +
           "DL-Zapta8K up/F.ZIP T\r\n" + head +
           "DL-Zapta8K C:\\FILES\\DEMO.ZIP (sent)\r\n"},
      {Direction::Get,
       "Got C:\\FILES\\DEMO.ZIP 512\r\n"
       "Got /up/a.zip 0\r\n"
       "Got B.ZIP 4294967295\r\n"
       "Got up/F.ZIP 13\r\n"
       "Got C:\\FILES\\DEMO.ZIP 512\r\n",
       head + "UL-Zapta8K C:\\FILES\\DEMO.ZIP (sent)\r\n" + head +
           "UL-Zapta8K /up/a.zip (rec'd)\r\n" + head +
           "UL-Zapta8K B.ZIP (leech)\r\n" + head + "UL-Zapta8K  (aborted)\r\n" +
           head + "UL-Zapta8K D.ZIP (CD low)\r\n" + head +
           "UL-Zapta8K E.ZIP (aborted)\r\n" + head +
           "UL-Zapta8K up/F.ZIP T\r\n" + head +
           "UL-Zapta8K C:\\FILES\\DEMO.ZIP (sent)\r\n"},
      {Direction::Neither, " 512\r\n 0\r\n 4294967295\r\n 13\r\n 512\r\n",
       head + " (sent)\r\n" + head + " (rec'd)\r\n" + head + " (leech)\r\n" +
           head + " (aborted)\r\n" + head + " (CD low)\r\n" + head +
           " (aborted)\r\n" + head + " T\r\n" + head + " (sent)\r\n"},
  };
  for (const Row& row : rows) {
    WriteFileBytes("xfer01.log", kEveryStatus);
    // The activity log is appended to, so it is emptied for each row; otherwise the lines of the
    // earlier direction would still be there.
    WriteFileBytes("OPUS.LOG", "");
    Process(row.Way);
    EXPECT_EQ(ReadFileBytes("EZapta01.log"), row.Result) << int(row.Way);
    EXPECT_EQ(ReadFileBytes("OPUS.LOG"), row.Activity) << int(row.Way);
  }
}

TEST_F(ResultFileTest, LogsWithoutCompletedFiles) {
  struct Row {
    const char* Name;
    std::string TransferLog;  // "(none)": no transfer log at all
    std::string Activity;
  };
  const Row rows[] = {
      {"no transfer log", "(none)", ""},
      {"empty transfer log", "", ""},
      {"only empty lines and a ctrl-z", "\r\n\n \r\n\x1A", ""},
      {"only X, L and E",
       Line('X', "1", "A") + Line('l', "2", "B") + Line('E', "3", "C"),
       "= 07 Oct 09:05:03 OPUS DL-Zapta8K A (aborted)\r\n"
       "= 07 Oct 09:05:03 OPUS DL-Zapta8K B (CD low)\r\n"
       "= 07 Oct 09:05:03 OPUS DL-Zapta8K C (aborted)\r\n"},
  };
  for (const Row& row : rows) {
    // An old result must be gone after each row, even when there is no transfer log to read.
    WriteFileBytes("EZapta01.log", "old result\r\n");
    WriteFileBytes("OPUS.LOG", "");
    // Takes away the log of the row before, so that the "(none)" row really has none.
    std::remove("xfer01.log");
    if (row.TransferLog != "(none)")
      WriteFileBytes("xfer01.log", row.TransferLog);
    Process(Direction::Send);
    EXPECT_EQ(ReadFileBytes("EZapta01.log"), "") << row.Name;
    EXPECT_EQ(ReadFileBytes("OPUS.LOG"), row.Activity) << row.Name;
  }
}

TEST_F(ResultFileTest, NoTransferLogNeedsNoActivityLog) {
  // The activity log's directory does not exist. With no line to write the log is never opened, so
  // the call returns instead of ending the process.
  Process(Direction::Send, "missing/OPUS.LOG");
  EXPECT_EQ(ReadFileBytes("EZapta01.log"), "");
}

TEST_F(ResultFileTest, ShortAndBareLfLinesKeepTheRecordsAligned) {
  // The first line stops after its size, so its name is empty, which leaves two spaces in "Sent
  // 100"; it must not take its missing items from the next line. The blank line gives no record,
  // and a bare LF ends a line as CR LF does.
  WriteFileBytes("xfer01.log",
                 "S 100\n\nS 200 9600 bps 960 cps 0 errors 0 "
                 "1024 /files/b.zip 7\nX 300\r\n" +
                     Line('S', "400", "C.ZIP"));
  Process(Direction::Send);
  EXPECT_EQ(ReadFileBytes("EZapta01.log"),
            "Sent  100\r\nSent /files/b.zip 200\r\nSent C.ZIP 400\r\n");
  EXPECT_EQ(ReadFileBytes("OPUS.LOG"),
            "= 07 Oct 09:05:03 OPUS DL-Zapta8K  (sent)\r\n"
            "= 07 Oct 09:05:03 OPUS DL-Zapta8K /files/b.zip (sent)\r\n"
            "= 07 Oct 09:05:03 OPUS DL-Zapta8K  (aborted)\r\n"
            "= 07 Oct 09:05:03 OPUS DL-Zapta8K C.ZIP (sent)\r\n");
}

TEST_F(ResultFileTest, SizesOfFourGibibytesAndMoreAreTheLargestValue) {
  // Cut to 32 bits, 4294967296 would be reported as 0 and 5000000000 as 705032704. Both become
  // 4294967295 instead, which is also the largest size reported exactly.
  WriteFileBytes("xfer01.log", Line('S', "4294967296", "/f/four.iso") +
                                   Line('S', "5000000000", "/f/five.iso") +
                                   Line('S', "4294967295", "/f/just.iso"));
  Process(Direction::Send);
  EXPECT_EQ(ReadFileBytes("EZapta01.log"),
            "Sent /f/four.iso 4294967295\r\nSent /f/five.iso 4294967295\r\n"
            "Sent /f/just.iso 4294967295\r\n");
}

TEST_F(ResultFileTest, NameNotReadWholeGetsNoResultLine) {
  // 211 characters, more than the 179 that are read whole.
  const std::string longName = "/files/" + std::string(200, 'n') + ".zip";
  // The length is given because the text would otherwise end at the NUL after the a. 15 also takes
  // in the literal's closing NUL.
  const std::string nulName = std::string("/files/a\0b.zip", 15);
  WriteFileBytes("xfer01.log", Line('S', "1", longName) +
                                   Line('S', "2", nulName) +
                                   Line('S', "3", "/files/c.zip"));
  Process(Direction::Send);
  EXPECT_EQ(ReadFileBytes("EZapta01.log"), "Sent /files/c.zip 3\r\n");
  const std::string activity = ReadFileBytes("OPUS.LOG");
  // All three lines still get their activity line; only the result file leaves out the two names
  // that were not read whole.
  EXPECT_EQ(std::count(activity.begin(), activity.end(), '\n'), 3);
}

// An item before the name too long to be read whole would spill into the
// fields after it ("Sent 8192 10": a name never sent). Each such line is
// taken as one with a name too long: its activity line, no result line.
TEST_F(ResultFileTest, AnItemBeforeTheNameTooLongGetsNoResultLine) {
  // Used as a size, so the overlong item stands directly after the status letter.
  const std::string digits(200, '7');
  // One character more than is read whole. It stands once as the third item and once as the tenth,
  // directly before the name.
  const std::string letters(180, 'b');
  // The c.zip line has 179 characters before its name and is reported as usual. The d.zip line
  // also lacks the item after the name, so its name ends the line.
  WriteFileBytes("xfer01.log",
                 Line('S', digits, "/files/a.zip") + "S 5 " + letters +
                     " bps 1811 cps 0 errors 63 1024 /files/b.zip -1\r\n" +
                     "S 5 19200 bps 1811 cps 0 errors 63 " +
                     std::string(179, '9') + " /files/c.zip -1\r\n" +
                     "S 5 19200 bps 1811 cps 0 errors 63 " + letters +
                     " /f/d.zip\r\n" + Line('S', "3", "/files/e.zip"));
  Process(Direction::Send);
  // 179 characters are read whole; 180 and more are not.
  EXPECT_EQ(ReadFileBytes("EZapta01.log"),
            "Sent /files/c.zip 5\r\nSent /files/e.zip 3\r\n");
  // One activity line each, the later fields in their places: the names
  // are the lines' own.
  const std::string activity = ReadFileBytes("OPUS.LOG");
  EXPECT_EQ(std::count(activity.begin(), activity.end(), '\n'), 5);
  // The bracket after each name shows that the status text follows it directly, with no other item
  // in between.
  for (const char* name :
       {"/files/a.zip (", "/files/b.zip (", "/f/d.zip (", "/files/e.zip ("})
    EXPECT_NE(activity.find(name), std::string::npos) << name;
}

// With a drive at "/", a DOS form is two characters longer than its POSIX
// name: one that would not fit keeps the name the engine gave, and the
// file is reported all the same.
TEST_F(ResultFileTest, ANameWhoseDosFormDoesNotFitIsWrittenAsGiven) {
  DriveMap drives = EmptyDriveMap();
  // With C at the root, /up/n becomes C:\UP\N: the drive letter and colon are added, and letters
  // turn into capitals.
  ASSERT_EQ(MapDrive(drives, 'C', "/"), RootFault::None);
  struct Row {
    std::size_t PosixLength;
    bool InDosForm;
  };
  // The DOS form of 177 characters is 179 long and just fits. That of 178 would be 180, so the
  // name stays as given, and so does the one of 179, which fits only in its POSIX form.
  const Row rows[] = {{177, true}, {178, false}, {179, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.PosixLength);
    // "/up/" makes up 4 of the characters, so the whole name has exactly PosixLength.
    const std::string name = "/up/" + std::string(row.PosixLength - 4, 'n');
    const std::string dos = "C:\\UP\\" + std::string(row.PosixLength - 4, 'N');
    WriteFileBytes("xfer01.log", Line('R', "7", name));
    WriteFileBytes("OPUS.LOG", "");
    // Called directly, since Process would pass an empty drive map.
    ProcessTransferLog(MakeFixed("EZapta01.log"), MakeFixed("xfer01.log"),
                       Direction::Get, MakeFixed("OPUS.LOG"), drives);
    const std::string shown = row.InDosForm ? dos : name;
    EXPECT_EQ(ReadFileBytes("EZapta01.log"), "Got " + shown + " 7\r\n");
    EXPECT_NE(
        ReadFileBytes("OPUS.LOG").find("UL-Zapta8K " + shown + " (rec'd)"),
        std::string::npos);
  }
}

int ResultWrites = 0;
// Set when the result file is opened, so that writes to the activity log are not counted with
// those to the result file.
int ResultHandle = -1;

TEST_F(ResultFileTest, EachResultLineIsOneWrite) {
  WriteFileBytes("xfer01.log", kEveryStatus);
  SystemCalls.Open = [](const char* path, int flags, mode_t mode) {
    const int fd = kRealSystemCalls.Open(path, flags, mode);
    // The file is known by its name at the opening, because a write is given only the descriptor.
    if (std::string(path) == "EZapta01.log") ResultHandle = fd;
    return fd;
  };
  SystemCalls.Write = [](int fd, const void* data, std::size_t size) {
    if (fd == ResultHandle) ++ResultWrites;
    return kRealSystemCalls.Write(fd, data, size);
  };
  Process(Direction::Send);
  // The real calls come back before the check, so nothing after the conversion is counted.
  SystemCalls = kRealSystemCalls;
  // One for each of the S, R, Q, T and repeated S lines in kEveryStatus.
  EXPECT_EQ(ResultWrites, 5);
}

TEST_F(ResultFileTest, MissingActivityLogKeepsTheLinesWrittenSoFar) {
  WriteFileBytes("xfer01.log", kEveryStatus);
  // On this platform the backslashes are part of a single file name, so the message speaks of a
  // missing file and not of a missing path.
  const test::ChildOutcome outcome =
      RunInChild([&] { Process(Direction::Send, "C:\\OPUS\\OPUS.LOG"); });
  EXPECT_EQ(outcome.ExitCode, 1);
  EXPECT_EQ(outcome.Stdout, "Open : file not found (C:\\OPUS\\OPUS.LOG)");
  // The result line of a record is written before its activity line. The first record is therefore
  // already in the file when the missing activity log ends the process, and the later ones are
  // never reached.
  EXPECT_EQ(ReadFileBytes("EZapta01.log"), "Sent C:\\FILES\\DEMO.ZIP 512\r\n");
  // The transfer log is still there after the failure, so what was not converted is not lost.
  EXPECT_TRUE(PathExists("xfer01.log"));
}

}  // namespace
