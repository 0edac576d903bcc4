// fixed_string_test.cc - the string type: cuts at the capacity, the
// keyword match and the number conversions.
#include "text/fixed_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the fixed-capacity string and the helpers built around it: copying, appending, inserting,
// splitting, matching and converting numbers. Text that does not fit is dropped without an error,
// so the tests compare the exact text left after a cut. Most of the rest is held in tables whose
// rows pair an input with its expected result. Repeat builds the long inputs that reach the
// capacity.
std::string Repeat(char c, int n) { return std::string(std::size_t(n), c); }

// A full string has no room for a closing NUL, so Length has to stop at the capacity by itself.
// IsFull turns true at exactly that length and is still false one character below it.
TEST(FixedStringTest, LengthOfFullStringIsCapacityWithoutNul) {
  const FixedString s = MakeFixed(Repeat('a', 200));
  EXPECT_EQ(Length(s), kFixedCapacity);
  EXPECT_TRUE(IsFull(s));
  EXPECT_EQ(View(s), Repeat('a', kFixedCapacity));
  EXPECT_FALSE(IsFull(MakeFixed(Repeat('a', kFixedCapacity - 1))));
}

TEST(FixedStringTest, EmptyViewWithoutDataIsEmptyText) {
  // A default view has no data at all; nothing may be copied from it.
  const std::string_view none;
  FixedString s = MakeFixed(none);
  EXPECT_EQ(View(s), "");
  Copy(s, "ab");
  Append(s, none);
  // Position 1 lies between 'a' and 'b', so a tail moved by mistake would show in the result.
  Insert(s, none, 1);
  EXPECT_EQ(View(s), "ab");
}

TEST(FixedStringTest, AppendCutsAtCapacity) {
  FixedString full = MakeFixed(Repeat('x', kFixedCapacity));
  Append(full, "more");
  EXPECT_EQ(View(full), Repeat('x', kFixedCapacity));

  // The capacity is 180: after 100 characters there is room for 80 of the next 100, and the last
  // 20 are lost.
  FixedString s = MakeFixed(Repeat('a', 100));
  Append(s, Repeat('b', 100));
  EXPECT_EQ(View(s), Repeat('a', 100) + Repeat('b', 80));
  EXPECT_EQ(Length(s), kFixedCapacity);

  FixedString t = MakeFixed("Send");
  Append(t, " it");
  EXPECT_EQ(View(t), "Send it");
}

TEST(FixedStringTest, InsertAtStartMiddleAndBeyondEnd) {
  struct Row {
    const char* Start;
    const char* Text;
    // Counted from 0. A position beyond the end means the end: 99 on "ab" appends, and 3 on an
    // empty string gives just "x".
    int Position;
    const char* Expected;
  };
  const Row rows[] = {
      {"5", "0", 0, "05"},      {"abef", "cd", 2, "abcdef"},
      {"ab", "cd", 99, "abcd"}, {"ab", "", 1, "ab"},
      {"", "x", 3, "x"},
  };
  for (const Row& row : rows) {
    FixedString s = MakeFixed(row.Start);
    Insert(s, row.Text, row.Position);
    EXPECT_EQ(View(s), row.Expected) << row.Start << " + " << row.Text;
  }
  // Inserting into a full string pushes characters out at the far end: one 'b' in front costs the
  // last 'a'.
  FixedString full = MakeFixed(Repeat('a', kFixedCapacity));
  Insert(full, "b", 0);
  EXPECT_EQ(View(full), "b" + Repeat('a', kFixedCapacity - 1));
}

// Head and Tail split the text at the same place, so the two parts joined give the text again. A
// place beyond the end gives the whole text as head and an empty tail.
TEST(FixedStringTest, HeadAndTailStopAtTheEnds) {
  struct Row {
    std::string_view Text;
    std::size_t At;
    std::string_view Head, Tail;
  };
  const Row rows[] = {
      {"-T7", 2, "-T", "7"}, {"-T", 2, "-T", ""}, {"ab", 0, "", "ab"},
      {"ab", 5, "ab", ""},   {"", 1, "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Head(row.Text, row.At), row.Head) << row.Text << " " << row.At;
    EXPECT_EQ(Tail(row.Text, row.At), row.Tail) << row.Text << " " << row.At;
  }
}

TEST(FixedStringTest, CapsTouchesOnlyAsciiLetters) {
  // The byte 0xE4 must come through unchanged, and the 'z' behind it shows that the conversion
  // goes on after such a byte.
  FixedString s = MakeFixed("send c:\\x-1.zip \xe4z");
  Caps(s);
  EXPECT_EQ(View(s), "SEND C:\\X-1.ZIP \xe4Z");
}

// The pattern must cover the whole source, so "Sends" fails against "Send"; letter case is
// ignored. A '?' takes exactly one character and a '*' any run, even an empty one. For "abcbd"
// against "a*bd" the star cannot stay empty, because 'c' follows the first 'b'; it has to grow to
// "bc". An empty pattern matches any source.
TEST(FixedStringTest, MatchTable) {
  struct Row {
    const char* Source;
    const char* Pattern;
    bool Expected;
  };
  const Row rows[] = {
      {"send", "Send", true},   {"SEND", "Send", true},
      {"Send", "Send", true},   {"Sends", "Send", false},
      {"Sen", "Send", false},   {"", "Send", false},
      {"-t12", "-T*", true},    {"-T", "-T*", true},
      {"X-T1", "-T*", false},   {"anything", "", true},
      {"", "", true},           {"abc", "a?c", true},
      {"ac", "a?c", false},     {"abcbd", "a*bd", true},
      {"abcbe", "a*bd", false}, {"aXbXc", "*X*X*", true},
      {"ab", "*", true},        {"", "*", true},
      {"abc", "**c", true},     {"mississippi", "m*iss*pi", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Match(row.Source, row.Pattern), row.Expected)
        << row.Source << " ~ " << row.Pattern;
  }
}

// The source ends in 'b' and the pattern in 'a', so no way of sharing the letters among the stars
// can succeed.
TEST(FixedStringTest, MatchWithManyStarsStaysFast) {
  // Exponential backtracking would never finish this one.
  EXPECT_FALSE(Match(Repeat('a', 170) + "b", Repeat('*', 40) + "a"));
}

// Characters that are no digits in the base are passed over and do not end the number: "1G2" in
// base 16 reads as 0x12, and the sign of "-7" is dropped. A value above 32 bits gives 0, the same
// result as a text without digits.
TEST(FixedStringTest, TextToUnsignedTable) {
  struct Row {
    const char* Text;
    unsigned Base;
    std::uint32_t Expected;
  };
  const Row rows[] = {
      {"FF", 16, 255},   {"4294967296", 10, 0}, {"4294967295", 10, 4294967295u},
      {"+12", 10, 12},   {"-7", 10, 7},         {"", 10, 0},
      {"+", 10, 0},      {"960", 16, 0x960},    {"101", 2, 5},
      {"101", 1, 5},      // the base is clamped to 2
      {"10", 99, 16},     // and to 16
      {"ff", 16, 0},      // lower-case letters are no digits
      {"1G2", 16, 0x12},  // neither is G
      {"9", 8, 0},        // nor a digit beyond the base
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TextToUnsigned(row.Text, row.Base), row.Expected)
        << row.Text << " base " << row.Base;
  }
}

// Differs from TextToUnsigned in overflow alone: values from 2^32 up stop at 4294967295. Overflow
// is judged by value and not by length, so the sixteen digits of "0000004294967294" convert
// exactly. Signs and letters are still passed over, which makes "-5x0" 50.
TEST(FixedStringTest, TextToUnsignedOrLargestTable) {
  struct Row {
    const char* Text;
    unsigned Base;
    std::uint32_t Expected;
  };
  const Row rows[] = {
      {"4294967295", 10, 4294967295u},
      {"4294967296", 10, 4294967295u},
      {"99999999999999999999", 10, 4294967295u},
      {"0000004294967294", 10, 4294967294u},
      {"100000000", 16, 4294967295u},
      {"FFFFFFFF", 16, 4294967295u},
      {"-5x0", 10, 50},
      {"", 10, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TextToUnsignedOrLargest(row.Text, row.Base), row.Expected)
        << row.Text << " base " << row.Base;
  }
}

TEST(FixedStringTest, UnsignedToTextTable) {
  // Zero still needs one digit; a loop that stops as soon as the value is 0 would give an empty
  // text.
  EXPECT_EQ(View(UnsignedToText(0, 10)), "0");
  EXPECT_EQ(View(UnsignedToText(255, 16)), "FF");
  EXPECT_EQ(View(UnsignedToText(4294967295u, 10)), "4294967295");
  EXPECT_EQ(View(UnsignedToText(5, 2)), "101");
  EXPECT_EQ(View(DecimalText(7)), "7");
  EXPECT_EQ(View(DecimalText(65535)), "65535");
  // Needs more than 16 bits: cut to 16, 115200 would print as 49664.
  EXPECT_EQ(View(DecimalText(115200)), "115200");
}

}  // namespace
