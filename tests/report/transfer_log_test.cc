// transfer_log_test.cc - transfer logs on disk read into records: line
// ends, short and empty lines, status letters, sizes and file names.
#include "report/transfer_log.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "capture.h"
#include "shared_rules.h"

namespace {

using test::ScopedTempDir;
using test::WriteFileBytes;

// The fields of a record, comparable and printable.
struct Record {
  char Status;
  std::uint32_t Size;
  std::uint32_t Rate;
  std::uint16_t Cps;
  std::uint16_t Errors;
  std::string FileName;
  std::string LastItem;
  // The comparison covers every field, so a field added here is compared at once. The brace lists
  // in ReadRecords and Whole fill the fields by position and must follow this order.
  bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Record& r) {
  // The status is printed as a number too, so that a blank or control character can be told apart
  // in a failure: a blank shows as ' ' (32).
  return out << "{'" << r.Status << "' (" << int(r.Status) << "), " << r.Size
             << ", " << r.Rate << ", " << r.Cps << ", " << r.Errors << ", \""
             << r.FileName << "\", \"" << r.LastItem << "\"}";
}

// Every record of a log holding `bytes`, up to the first end reported.
std::vector<Record> ReadRecords(const std::string& bytes) {
  WriteFileBytes("xfer01.log", bytes);
  TextFile log;
  Open(log, MakeFixed("xfer01.log"));
  ClearEnd();
  std::vector<Record> records;
  TransferRecord r;
  // The cap stops a reader that never reports the end from hanging the test; the longest log here,
  // in StatusLettersAreUpperCased, holds 16 records. The count is tested first, so no read follows
  // the fiftieth.
  while (records.size() < 50 && ReadTransferRecord(log, r)) {
    // The same r is filled by the next read, so both names are copied into strings of their own.
    records.push_back({r.Status.Letter, r.Size, r.Rate, r.Cps, r.Errors,
                       std::string(View(r.FileName)),
                       std::string(View(r.LastItem))});
  }
  Close(log);
  return records;
}

// A whole line as the engine writes it, without its line end.
std::string Line(char status, const std::string& size, const std::string& name,
                 const std::string& last = "-1") {
  // A line is twelve items parted by blanks: status, size, eight fixed ones, name and last. The
  // status becomes a string first because adding a char to a literal would only move a pointer.
  return std::string(1, status) + " " + size +
         " 19200 bps 1811 cps   3 errors    63 1024 " + name + " " + last;
}

Record Whole(char status, std::uint32_t size, const std::string& name,
             const std::string& last = "-1") {
  // The fixed figures must stay equal to those in Line: 19200, 1811 and 3. The items 63 and 1024
  // have no field in Record and so are not checked.
  return {status, size, 19200, 1811, 3, name, last};
}

class TransferLogTest : public ::testing::Test {
 protected:
  // A fixture object is built for each test, so no test shares its directory object with another.
  ScopedTempDir dir_;
};

// The log lines' table the engine's writer runs too: every line it
// writes is read back with its figures and its name whole.
TEST_F(TransferLogTest, TheSharedTableOfLines) {
  for (const test::LogLineCase& c : test::LogLineCases()) {
    WriteFileBytes("xfer01.log", c.Line);
    TextFile log;
    Open(log, MakeFixed("xfer01.log"));
    ClearEnd();
    TransferRecord r;
    // Without a record the comparisons below would mean nothing, so the test stops here.
    ASSERT_TRUE(ReadTransferRecord(log, r)) << c.Line;
    EXPECT_EQ(c.Status, r.Status.Letter);
    EXPECT_EQ(c.Size, r.Size);
    EXPECT_EQ(c.Rate, r.Rate);
    EXPECT_EQ(c.Cps, r.Cps);
    EXPECT_EQ(c.LoggedName, View(r.FileName));
    EXPECT_TRUE(r.NameWhole) << c.Line;
    EXPECT_EQ("-1", View(r.LastItem));
    // A second read must find nothing, which shows that the line gave exactly one record.
    EXPECT_FALSE(ReadTransferRecord(log, r));
    Close(log);
  }
}

TEST_F(TransferLogTest, RecordsOfRealLogs) {
  struct Row {
    const char* Name;
    std::string Bytes;
    std::vector<Record> Expected;
  };
  const std::string z(1, '\x1A');
  // Each record is built from the same arguments as its line below. The second one ends in "0"
  // instead of the default "-1", so a last item that is merely assumed would show.
  const Record a = Whole('S', 512, "C:\\FILES\\A.ZIP");
  const Record b = Whole('R', 77, "B.ZIP", "0");
  const std::string la = Line('S', "512", "C:\\FILES\\A.ZIP");
  const std::string lb = Line('R', "77", "B.ZIP", "0");
  // ReadRecords reuses one record, so a short line after a whole one also shows that old fields
  // are cleared: the 'E' line follows A.ZIP and must still give zeros and empty names. Ctrl-Z ends
  // the records only at a line start. Past the twelfth item it is skipped with the rest of its
  // line, and directly after the "-1" it also ends that item.
  const Row rows[] = {
      {"crlf line ends", la + "\r\n" + lb + "\r\n", {a, b}},
      {"bare lf line ends lose no record", la + "\n" + lb + "\n", {a, b}},
      {"ctrl-z after the last line end", la + "\r\n" + lb + "\r\n" + z, {a, b}},
      {"ctrl-z at a line start ends the records",
       la + "\r\n" + z + lb + "\r\n",
       {a}},
      {"last line without a line end", la + "\r\n" + lb, {a, b}},
      {"last line without a line end, bare lf before", la + "\n" + lb, {a, b}},
      {"empty file", "", {}},
      {"empty lines give no record",
       "\r\n\n" + la + "\r\n\r\n \t \r\n\n" + lb + "\n\t\n  ",
       {a, b}},
      {"short line leaves its fields empty, next lines whole",
       "S 100 2400\r\n" + la + "\r\nE\n" + lb + "\r\n",
       {{'S', 100, 2400, 0, 0, "", ""}, a, {'E', 0, 0, 0, 0, "", ""}, b}},
      {"short line ending in blanks",
       "X 5   \r\n" + la + "\r\n",
       {{'X', 5, 0, 0, 0, "", ""}, a}},
      {"items after the twelfth skipped with the line",
       la + " extra items here\r\n" + lb + " more\n",
       {a, b}},
      {"a ctrl-z after the twelfth item goes with the line",
       la + " " + z + " 5 x\r\n" + la + z + "S 5\r\n" + lb + " x" + z + "\n",
       {a, a, b}},
      {"a ctrl-z after the twelfth item in the last line",
       la + " " + z + "S 5",
       {a}},
      {"tabs and runs of blanks between items",
       "S\t512\t19200 bps\t\t1811 cps 3 errors 63 1024\tC:\\FILES\\A.ZIP "
       "-1\r\n",
       {a}},
      {"a line starting with a blank: status blank, first item the size",
       " 512 19200 bps 1811 cps 3 errors 63 1024 C:\\FILES\\A.ZIP -1\r\n",
       {Whole(' ', 512, "C:\\FILES\\A.ZIP")}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReadRecords(row.Bytes), row.Expected) << row.Name;
  }
}

TEST_F(TransferLogTest, StatusLettersAreUpperCased) {
  const std::string letters = "ELQRSXTZelqrsxtz";
  std::string bytes;
  std::vector<Record> expected;
  for (char c : letters) {
    bytes += Line(c, "1", "F.ZIP") + "\r\n";
    // The expected letter is worked out by ASCII arithmetic, free of the locale: 's' - 'a' + 'A'
    // gives 'S', and capitals pass unchanged.
    const char upper = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    expected.push_back(Whole(upper, 1, "F.ZIP"));
  }
  EXPECT_EQ(ReadRecords(bytes), expected);
}

TEST_F(TransferLogTest, SizesAndNamesKeptAsWritten) {
  struct Row {
    // The size is kept as text because several rows do not fit in 32 bits, and because leading
    // zeros must reach the reader.
    std::string Size;
    std::string Name;
    std::uint32_t ExpectedSize;
  };
  // The names mix both slashes and both letter cases, and must come back unchanged. A size that
  // wrapped would read 4294967296 as 0 and 5000000000 as 705032704. The zero-padded rows have more
  // digits than the limit itself, so padding must not upset the result.
  const Row rows[] = {
      {"0", "C:/UPLOAD/A.ZIP", 0},
      {"4294967295", "C:\\UPLOAD\\B.ZIP", 4294967295u},
      {"123", "mixed/dir\\D.ZIP", 123},
      // 4 GiB and more: the largest value the field holds, never wrapped
      {"4294967296", "/home/opus/files/c.zip", 4294967295u},
      {"5000000000", "E.ISO", 4294967295u},
      {"000004294967296", "F.ISO", 4294967295u},
      {"000004294967295", "G.ISO", 4294967295u},
      {"123456789012345678901234567890", "H.ISO", 4294967295u},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReadRecords(Line('S', row.Size, row.Name) + "\r\n"),
              std::vector<Record>{Whole('S', row.ExpectedSize, row.Name)})
        << row.Size << " " << row.Name;
  }
}

TEST_F(TransferLogTest, CountsAboveSixteenBitsKeepTheirLowBits) {
  // Unlike the size, these two counts wrap: 65537 - 65536 leaves a Cps of 1, and 65536 leaves 0
  // errors.
  const Record expected = {'S', 1, 2, 1, 0, "F", "-1"};
  EXPECT_EQ(ReadRecords("S 1 2 bps 65537 cps 65536 errors 0 0 F -1\r\n"),
            std::vector<Record>{expected});
}

TEST_F(TransferLogTest, EndOfTheFileIsReportedAgainAndAgain) {
  // The empty lines after the record make the second read pass over them before it meets the end;
  // the third read starts with nothing left.
  WriteFileBytes("xfer01.log", Line('S', "1", "F") + "\n\r\n");
  TextFile log;
  Open(log, MakeFixed("xfer01.log"));
  ClearEnd();
  TransferRecord r;
  EXPECT_TRUE(ReadTransferRecord(log, r));
  EXPECT_FALSE(ReadTransferRecord(log, r));
  EXPECT_FALSE(ReadTransferRecord(log, r));
  Close(log);
}

}  // namespace
