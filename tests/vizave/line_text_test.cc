// line_text_test.cc - safe names, durations and fitting a line to a width.
#include "display/line_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vizave::display {
namespace {

TEST(LineTextTest, EveryUnsafeByteIsShownAsAQuestionMark) {
  // Each class of byte alone, in the middle of a name.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string name = std::string("a") + static_cast<char>(byte) + "b";
    const bool safe = byte >= 0x20 && byte < 0x7F;
    const std::string expected = safe ? name : std::string("a?b");
    EXPECT_EQ(expected, ShownName(name)) << byte;
  }
}

TEST(LineTextTest, TerminalSequencesCannotPassThrough) {
  const struct {
    const char* Name;
    const char* Shown;
  } rows[] = {
      {"\033[2J\033[Hx", "?[2J?[Hx"},  // ESC: clear, home
      {"bell\a\a", "bell??"},          // BEL
      {"c\x9b"
       "31m",
       "c?31m"},                         // 8-bit CSI
      {"\033]0;title\a", "?]0;title?"},  // OSC: window title
      {"\x9d"
       "2;x\x9c",
       "?2;x?"},                       // 8-bit OSC and ST
      {"\033P+q\033\\", "?P+q?\\"},    // DCS (a terminal query)
      {"del\x7f", "del?"},             // DEL
      {"x\r\ny\b", "x??y?"},           // CR, LF, BS
      {"\xc3\xa9t\xc3\xa9", "??t??"},  // UTF-8: two bytes each
      {"", ""},
  };
  for (const auto& row : rows) {
    const std::string shown = ShownName(row.Name);
    EXPECT_EQ(row.Shown, shown);
    for (const char c : shown) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << row.Shown;
  }
}

TEST(LineTextTest, Durations) {
  const std::pair<std::int64_t, const char*> rows[] = {
      {0, "0:00"},       {7, "0:07"},  {754, "12:34"},
      {3723, "1:02:03"}, {-5, "0:00"}, {360000, "100:00:00"}};
  for (const auto& [seconds, text] : rows) EXPECT_EQ(text, Duration(seconds));
}

TEST(LineTextTest, Numbers) {
  EXPECT_EQ("file 2/5", FileNumber(2, 5));
  EXPECT_EQ("file 3", FileNumber(3, 0));
}

TEST(LineTextTest, RoomLeavesTheLastColumnFree) {
  const std::pair<int, std::size_t> rows[] = {
      {-3, 0}, {0, 0}, {1, 0}, {2, 1}, {80, 79}};
  for (const auto& [width, room] : rows) EXPECT_EQ(room, Room(width));
}

TEST(LineTextTest, FitLineGivesUpFieldsBeforeTheName) {
  const std::vector<std::string> rests = {"111 222 333", "111 222", "111"};
  const struct {
    const char* Name;
    std::size_t Room;
    const char* Line;
  } rows[] = {
      {"name.txt", 79, "head  name.txt  111 222 333"},
      {"name.txt", 27, "head  name.txt  111 222 333"},
      {"name.txt", 26, "head  name.txt  111 222"},
      {"name.txt", 19, "head  name.txt  111"},
      {"averylongname.txt", 24, "head  averylon~  111 222"},
      {"averylongname.txt", 22, "head  averylongn~  111"},
      // The name down to two columns once no field can give way.
      {"name.txt", 18, "head  name.t~  111"},
      {"name.txt", 13, "head  n~  111"},
      // Then the name goes, then the fields, then the head.
      {"name.txt", 12, "head  111"},
      {"name.txt", 8, "head"},
      {"name.txt", 4, "head"},
      {"name.txt", 3, ""},
      {"n", 10, "head  111"},
      {"n", 12, "head  n  111"},
      {"", 79, "head  111 222 333"},
  };
  for (const auto& row : rows) {
    const std::string line = FitLine("head", row.Name, rests, row.Room);
    EXPECT_EQ(row.Line, line) << row.Room;
    EXPECT_LE(line.size(), row.Room);
  }
}

TEST(LineTextTest, FitFirstTakesTheFullestThatFits) {
  EXPECT_EQ("abc", FitFirst({"abcdef", "abc", "a"}, 5));
  EXPECT_EQ("a", FitFirst({"abcdef", "abc", "a"}, 1));
  EXPECT_EQ("", FitFirst({"abcdef", "abc", "a"}, 0));
}

}  // namespace
}  // namespace vizave::display
