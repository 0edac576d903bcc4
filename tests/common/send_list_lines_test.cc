// send_list_lines_test.cc - the send list's line rule, by the table the
// engine's reader runs too.
#include "common/send_list_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared_rules.h"

namespace {

TEST(SendListLinesTest, TheSharedTableOfLists) {
  for (const test::SendListCase& c : test::SendListCases()) {
    std::vector<std::string> names;
    std::size_t position = 0;
    std::string_view name;
    while (NextListedName(c.Text, position, name)) names.emplace_back(name);
    EXPECT_EQ(names, c.Names) << c.Name;
  }
}

}  // namespace
