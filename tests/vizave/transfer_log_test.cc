// transfer_log_test.cc - the layout of transfer-log lines and their figures.
//
// The expected lines are written out whole, as the driver reads them.
#include "log/transfer_log.h"

#include <gtest/gtest.h>

#include "shared_rules.h"

namespace vizave {
namespace {

LogRecord Record(char status, std::uint64_t bytes, std::int64_t nanos,
                 const char* name) {
  LogRecord record;
  record.Status = status;
  record.Bytes = bytes;
  record.ElapsedNanos = nanos;
  record.BlockBytes = 8192;
  record.Name = name;
  return record;
}

TEST(TransferLogTest, Lines) {
  struct Row {
    LogRecord In;
    const char* Line;
  } rows[] = {
      // 1 MB in 2 s
      {Record('S', 1000000, 2000000000, "/opus/files/big.zip"),
       "S 1000000 5000000 bps 500000 cps 0 errors 0 8192 /opus/files/big.zip "
       "-1\r\n"},
      // never started: no rate
      {Record('E', 1234, 0, "/opus/files/x"),
       "E 1234 0 bps 0 cps 0 errors 0 8192 /opus/files/x -1\r\n"},
      // faster than 1 ms counts as 1 ms
      {Record('R', 6, 1000, "/up/a"),
       "R 6 60000 bps 6000 cps 0 errors 0 8192 /up/a -1\r\n"},
      // rate stays within 32 bits
      {Record('S', 100000000000ull, 1000000, "/f"),
       "S 100000000000 4294967290 bps 429496729 cps 0 errors 0 8192 /f -1\r\n"},
      // a blank is no part of an item; a control byte is kept
      {Record('L', 10, 0, "/opus/a b\x01"),
       "L 10 0 bps 0 cps 0 errors 0 8192 /opus/a_b\x01 -1\r\n"},
      // a sent file's name as listed, relative and long
      {Record('S', 3, 1000000000, "files/a-relative-name.txt"),
       "S 3 30 bps 3 cps 0 errors 0 8192 files/a-relative-name.txt -1\r\n"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.Line, FormatLogLine(row.In));
}

// The log lines' table the driver's reader runs too.
TEST(TransferLogTest, TheSharedTableOfLines) {
  for (const test::LogLineCase& c : test::LogLineCases()) {
    LogRecord record;
    record.Status = c.Status;
    record.Bytes = c.Bytes;
    record.ElapsedNanos = c.ElapsedNanos;
    record.BlockBytes = c.BlockBytes;
    record.Name = c.Name;
    EXPECT_EQ(c.Line, FormatLogLine(record));
  }
}

TEST(TransferLogTest, ErrorsAndBlock) {
  LogRecord record = Record('S', 1024, 1000000000, "/f");
  record.Errors = 3;
  record.BlockBytes = 1024;
  EXPECT_EQ("S 1024 10240 bps 1024 cps 3 errors 0 1024 /f -1\r\n",
            FormatLogLine(record));
}

}  // namespace
}  // namespace vizave
