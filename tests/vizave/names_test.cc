// names_test.cc - upload-name cleaning and path joining.
//
// Rows cover each kind of hostile byte a caller can put in a name.
#include "store/names.h"

#include <gtest/gtest.h>

#include <string>

#include "engine_limits.h"

namespace vizave {
namespace {

// Leading dots go, and separators, blanks, control bytes and bytes beyond ASCII each become an
// underscore, so "../../x" ends as "_.._x" with its inner dots kept. An empty result becomes
// "upload". Rows with an explicit length carry a NUL or end an escape early.
TEST(NamesTest, CleanUploadName) {
  struct Row {
    std::string Sent;
    std::string Stored;
  } rows[] = {
      {"report.zip", "report.zip"},
      {"UPPER.TXT", "UPPER.TXT"},
      {"a b", "a_b"},
      {"../../x", "_.._x"},
      {"/etc/passwd", "_etc_passwd"},
      {"dir\\file", "dir_file"},
      {std::string("c\x01"
                   "d",
                   3),
       "c_d"},
      {"n\nl", "n_l"},
      {"tab\there", "tab_here"},
      {"esc\x1b[31m", "esc_[31m"},
      {"del\x7f", "del_"},
      {"caf\xc3\xa9", "caf__"},
      {".hidden", "hidden"},
      {"...dots", "dots"},
      {"..", "upload"},
      {".", "upload"},
      {"", "upload"},
      {"-rf", "-rf"},
      {std::string("nul\0x", 5), "nul_x"},
      {std::string(300, 'a'), std::string(kUploadNameMaxBytes, 'a')},
  };
  for (const Row& row : rows) EXPECT_EQ(row.Stored, CleanUploadName(row.Sent));
}

// The base is cut first: in 10 bytes ".zip" takes four and leaves "averyl". When the extension
// would leave no room for a base, the name is simply cut at the end. Room 0 still yields one
// character, so the result is not empty.
TEST(NamesTest, FitUploadNameKeepsTheExtension) {
  struct Row {
    std::string Clean;
    std::size_t Room;
    std::string Fitted;
  };
  const Row rows[] = {
      {"short.zip", 20, "short.zip"},
      {"averylongname.zip", 10, "averyl.zip"},
      {"noextension", 5, "noext"},
      {"name.averyveryverylongextension", 8, "name.ave"},
      {"a.zip", 3, "a.z"},
      {"x.zip", 0, "x"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FitUploadName(row.Clean, row.Room), row.Fitted) << row.Clean;
  }
}

TEST(NamesTest, Paths) {
  EXPECT_EQ("/up/x", JoinPath("/up", "x"));
  EXPECT_EQ("/up/x", JoinPath("/up/", "x"));
  EXPECT_EQ("/abs/f", MakeAbsolute("/cwd", "/abs/f"));
  EXPECT_EQ("/cwd/rel/f", MakeAbsolute("/cwd", "rel/f"));
  // A root directory must not produce a double slash.
  EXPECT_EQ("/f", MakeAbsolute("/", "f"));
}

}  // namespace
}  // namespace vizave
