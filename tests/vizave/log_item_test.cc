// log_item_test.cc - a name as one transfer-log item: what splits it, and
// what is kept.
#include "log/log_item.h"

#include <gtest/gtest.h>

namespace vizave {
namespace {

TEST(LogItemTest, LogSafeNameMarksOnlyWhatWouldSplitTheItem) {
  struct Row {
    const char* Name;
    const char* Safe;
    bool Splits;
  };
  const Row rows[] = {
      {"/opus/files/a b.zip", "/opus/files/a_b.zip", true},
      {"a\tb\rc\nd\x1a"
       "e",
       "a_b_c_d_e", true},
      {"ctl\x01"
       "char.txt",
       "ctl\x01"
       "char.txt",
       false},
      {"/x/esc\x1b\x7f", "/x/esc\x1b\x7f", false},
      {"/x/caf\xc3\xa9", "/x/caf\xc3\xa9", false},
      {"/x/.dot", "/x/.dot", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.Safe, LogSafeName(row.Name)) << row.Name;
    EXPECT_EQ(row.Splits, SplitsLogItem(row.Name)) << row.Name;
  }
}

}  // namespace
}  // namespace vizave
