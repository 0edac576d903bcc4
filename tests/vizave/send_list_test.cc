// send_list_test.cc - splitting the send list into names.
#include "send_list.h"

#include <gtest/gtest.h>

namespace vizave {
namespace {

TEST(SendListTest, Split) {
  using Names = std::vector<std::string>;
  struct Row {
    std::string Text;
    Names Expected;
  } rows[] = {
      {"", {}},
      {"/a\r\n/b\r\n", {"/a", "/b"}},
      {"/a\n/b", {"/a", "/b"}},
      {"\r\n\r\n/a\r\n\n", {"/a"}},
      {"/with blank\r\n", {"/with blank"}},
      {"/a\r\n\x1a/junk\r\n", {"/a"}},
      {"/a\r\r\n", {"/a\r"}},
  };
  for (const Row& row : rows) EXPECT_EQ(row.Expected, SplitSendList(row.Text));
}

}  // namespace
}  // namespace vizave
