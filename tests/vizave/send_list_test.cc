// send_list_test.cc - the send list split into names, whole and read from
// its file a name at a time.
#include "log/send_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "shared_rules.h"

namespace vizave {
namespace {

// The send list's table, shared with the owner of the rule.
TEST(SendListTest, Split) {
  for (const test::SendListCase& c : test::SendListCases()) {
    EXPECT_EQ(c.Names, SplitSendList(c.Text)) << c.Name;
  }
}

// Every name of the list file at `path`, read a name at a time.
std::vector<std::string> ReadNames(const std::string& path) {
  SendListReader reader;
  std::string error;
  EXPECT_TRUE(OpenSendList(path, reader, error)) << error;
  std::vector<std::string> names;
  std::string name;
  while (NextSendListName(reader, name, error)) names.push_back(name);
  EXPECT_EQ("", error);
  // At the end it stays at the end.
  EXPECT_FALSE(NextSendListName(reader, name, error));
  return names;
}

// Read from the file, the list gives what the shared rule gives, and
// names longer than one read of the file (4 KiB) come whole wherever the
// reads fall.
TEST(SendListTest, ReadsANameAtATime) {
  test::ScopedTempDir directory;
  const std::string path = directory.Path() + "/list.lst";
  std::vector<test::SendListCase> cases = test::SendListCases();
  const std::string k1000 = "/" + std::string(999, 'n');
  const std::string k5000 = "/" + std::string(4999, 'm');
  cases.push_back({"a name of 1,000 bytes among short ones",
                   "a\r\n" + k1000 + "\r\n\r\nb",
                   {"a", k1000, "b"}});
  cases.push_back({"names across the reads, no final end",
                   k5000 + "\r\n" + k1000 + "\n" + k5000,
                   {k5000, k1000, k5000}});
  cases.push_back({"Ctrl-Z past the first read",
                   k5000 + "\r\n\x1a" + k1000 + "\r\n",
                   {k5000}});
  std::string many;
  std::vector<std::string> manyNames;
  for (int i = 0; i < 3000; ++i) {
    manyNames.push_back("f" + std::to_string(i));
    many += manyNames.back() + (i % 2 == 0 ? "\r\n" : "\n\r\n");
  }
  cases.push_back({"3,000 names, blank lines between", many, manyNames});
  for (const test::SendListCase& c : cases) {
    test::WriteFileBytes(path, c.Text);
    EXPECT_EQ(c.Names, ReadNames(path)) << c.Name;
  }
}

TEST(SendListTest, AListThatCannotBeOpenedSaysSo) {
  test::ScopedTempDir directory;
  SendListReader reader;
  std::string error;
  EXPECT_FALSE(OpenSendList(directory.Path() + "/none.lst", reader, error));
  EXPECT_NE(std::string::npos, error.find("cannot open send list"));
}

}  // namespace
}  // namespace vizave
