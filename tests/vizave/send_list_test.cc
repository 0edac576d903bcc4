// send_list_test.cc - splitting the send list into names.
#include "log/send_list.h"

#include <gtest/gtest.h>

#include "shared_rules.h"

namespace vizave {
namespace {

// The send list's table, shared with the owner of the rule.
TEST(SendListTest, Split) {
  for (const test::SendListCase& c : test::SendListCases()) {
    EXPECT_EQ(c.Names, SplitSendList(c.Text)) << c.Name;
  }
}

}  // namespace
}  // namespace vizave
