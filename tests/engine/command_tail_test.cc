// command_tail_test.cc - the engine's command tail and its arguments.
//
// Each row gives the request's values, the tail expected and the
// arguments expected; every row also checks that the arguments joined
// with single blanks give the tail back.
#include "engine/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "send_request.h"

namespace {

// Pins the exact text BuildCommandTail produces and the places where it is divided into arguments.
// MakeRequest turns a table row into a request, and ArgumentsOf reads the arguments back by index
// for comparison with the row. The later tests reuse single rows, picked by position, to probe the
// capacity limit, the null-terminated list made for starting a program, and indexes outside the
// arguments.
struct TailRow {
  const char* Name;
  const Variant* Words;
  std::uint16_t Port;
  std::uint32_t LineRate;
  // When this differs from LineRate, the tail gains "u" with this rate, then "c" and "l", between
  // the log and the transfer word.
  std::uint16_t LinkRate;
  Direction Way;
  // Stands between "@" and the list name with no slash added, so it must bring its own: "//" gives
  // "@//EZapta01.lst".
  const char* Home;
  // Used for a Get, where the tail ends with this text and a dot: "/up/" gives "/up/." and an
  // empty one gives ".".
  const char* Upload;
  const char* Tail;
  // Listed apart from Tail because the text alone cannot show the divisions: the blank in "/up
  // load/." belongs to the argument, while the one before it separates two.
  std::vector<std::string> Arguments;
};

// The log and list names are not in the row. They stay as test::SendRequest sets them, which is
// why each expected tail has "Lxfer01.log" and the list's prefix follows the variant.
EngineRequest MakeRequest(const TailRow& row) {
  EngineRequest request = test::SendRequest(*row.Words, row.Home);
  request.Port = row.Port;
  request.LineRate = row.LineRate;
  request.LinkRate = row.LinkRate;
  request.Way = row.Way;
  request.UploadDirectory = MakeFixed(row.Upload);
  return request;
}

std::vector<std::string> ArgumentsOf(const CommandTail& tail) {
  std::vector<std::string> arguments;
  for (int i = 0; i < tail.Count; ++i) {
    arguments.emplace_back(View(TailArgument(tail, i)));
  }
  return arguments;
}

// Puts one blank between arguments and none at either end, so equality with the tail shows that no
// character was lost or doubled where it was divided.
std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    if (!text.empty()) text += ' ';
    text += argument;
  }
  return text;
}

// Tests below use rows 0, 1, 4 and 6 by index, so new rows belong at the end. In PlainSend the
// link rate 0x960 is 2400, equal to the line rate, so no "u" is expected.
const std::vector<TailRow> kTailRows = {
    {"SendSameRates",
     &kVariantG,
     1,
     300,
     300,
     Direction::Send,
     "/home/opus/",
     "/home/opus/upload/",
     "p1 s300 Lxfer01.log smb f @/home/opus/EZapta01.lst",
     {"p1", "s300", "Lxfer01.log", "smb", "f", "@/home/opus/EZapta01.lst"}},
    {"GetLinkRateDiffers",
     &kVariantG,
     1,
     600,
     300,
     Direction::Get,
     "/home/opus/",
     "/home/opus/upload/",
     "p1 s600 Lxfer01.log u300 c l rmb f /home/opus/upload/.",
     {"p1", "s600", "Lxfer01.log", "u300", "c", "l", "rmb", "f",
      "/home/opus/upload/."}},
    {"PlainSend",
     &kVariantPlain,
     2,
     2400,
     0x960,
     Direction::Send,
     "/opus/",
     "/up/",
     "p2 s2400 Lxfer01.log ssb f @/opus/DZapta01.lst",
     {"p2", "s2400", "Lxfer01.log", "ssb", "f", "@/opus/DZapta01.lst"}},
    {"PlainGetLinkRateDiffers",
     &kVariantPlain,
     1,
     2400,
     1200,
     Direction::Get,
     "/opus/",
     "/up/",
     "p1 s2400 Lxfer01.log u1200 c l rsb f /up/.",
     {"p1", "s2400", "Lxfer01.log", "u1200", "c", "l", "rsb", "f", "/up/."}},
    {"NeitherDirection",
     &kVariantG,
     1,
     300,
     300,
     Direction::Neither,
     "/opus/",
     "/up/",
     "p1 s300 Lxfer01.log",
     {"p1", "s300", "Lxfer01.log"}},
    {"NoDirectionAfterLinkRate",
     &kVariantG,
     1,
     300,
     9600,
     Direction::Neither,
     "/opus/",
     "/up/",
     "p1 s300 Lxfer01.log u9600 c l",
     {"p1", "s300", "Lxfer01.log", "u9600", "c", "l"}},
    {"HomeWithBlanks",
     &kVariantG,
     1,
     300,
     300,
     Direction::Send,
     "/home/my opus /",
     "/up/",
     "p1 s300 Lxfer01.log smb f @/home/my opus /EZapta01.lst",
     {"p1", "s300", "Lxfer01.log", "smb", "f", "@/home/my opus /EZapta01.lst"}},
    {"UploadWithBlank",
     &kVariantG,
     1,
     300,
     300,
     Direction::Get,
     "/opus/",
     "/up load/",
     "p1 s300 Lxfer01.log rmb f /up load/.",
     {"p1", "s300", "Lxfer01.log", "rmb", "f", "/up load/."}},
    {"EmptyUpload",
     &kVariantG,
     1,
     300,
     300,
     Direction::Get,
     "/opus/",
     "",
     "p1 s300 Lxfer01.log rmb f .",
     {"p1", "s300", "Lxfer01.log", "rmb", "f", "."}},
    // The measured rate is wider than 16 bits; its low 16 bits equal the
    // link rate, which must not hide the difference.
    {"WideLineRate",
     &kVariantG,
     1,
     65536 + 300,
     300,
     Direction::Send,
     "/o/",
     "/u/",
     "p1 s65836 Lxfer01.log u300 c l smb f @/o/EZapta01.lst",
     {"p1", "s65836", "Lxfer01.log", "u300", "c", "l", "smb", "f",
      "@/o/EZapta01.lst"}},
    {"ZeroValues",
     &kVariantG,
     0,
     0,
     0,
     Direction::Send,
     "//",
     "/u/",
     "p0 s0 Lxfer01.log smb f @//EZapta01.lst",
     {"p0", "s0", "Lxfer01.log", "smb", "f", "@//EZapta01.lst"}},
};

TEST(CommandTailTest, TableOfRequests) {
  for (const TailRow& row : kTailRows) {
    SCOPED_TRACE(row.Name);
    const CommandTail tail = BuildCommandTail(MakeRequest(row));
    EXPECT_EQ(row.Tail, View(tail.Text));
    EXPECT_FALSE(IsCut(tail));
    EXPECT_EQ(row.Arguments, ArgumentsOf(tail));
    EXPECT_EQ(std::string(View(tail.Text)), Joined(ArgumentsOf(tail)));
  }
}

// A home directory of `length` characters that makes the send tail
// "p1 s300 Lxfer01.log smb f @" (27) + home + "EZapta01.lst" (12) long.
std::string HomeOfLength(int length) {
  // The two slashes count towards the length, so it must be at least 2; a smaller value would turn
  // negative and become a huge size_t.
  return "/" + std::string(std::size_t(length - 2), 'h') + "/";
}

TEST(CommandTailTest, FullTailIsNotCut) {
  // With a capacity of 180 the home gets 180 - 27 - 12 = 141 characters, and the tail ends exactly
  // at the limit.
  const std::string home = HomeOfLength(kFixedCapacity - 27 - 12);
  TailRow row = kTailRows[0];
  // The row only borrows the pointer, so home must stay alive until the request is built.
  row.Home = home.c_str();
  const CommandTail tail = BuildCommandTail(MakeRequest(row));
  EXPECT_EQ(kFixedCapacity, Length(tail.Text));
  EXPECT_EQ(kFixedCapacity, tail.Needed);
  EXPECT_FALSE(IsCut(tail));
  // The last argument reaches the final character of the text, so this shows that nothing was
  // dropped from its end.
  EXPECT_EQ("@" + home + "EZapta01.lst", View(TailArgument(tail, 5)));
}

TEST(CommandTailTest, OneCharacterMoreIsCut) {
  const std::string home = HomeOfLength(kFixedCapacity - 27 - 12 + 1);
  TailRow row = kTailRows[0];
  row.Home = home.c_str();
  const CommandTail tail = BuildCommandTail(MakeRequest(row));
  EXPECT_EQ(kFixedCapacity, Length(tail.Text));
  // The text stops at 180 while Needed goes on to 181. Length is the same as in the full tail
  // above, so Needed is what tells the two cases apart.
  EXPECT_EQ(kFixedCapacity + 1, tail.Needed);
  EXPECT_TRUE(IsCut(tail));
}

TEST(CommandTailTest, BlanksPastTheCapacityStartNoArgument) {
  // "p1 s600 L" and a transfer log name of 175 characters fill the text;
  // the blanks of the link-rate and receive pieces fall beyond it.
  EngineRequest request = MakeRequest(kTailRows[1]);
  request.TransferLog = MakeFixed(std::string(175, 'd'));
  const CommandTail tail = BuildCommandTail(request);
  EXPECT_TRUE(IsCut(tail));
  // The 9 characters before the name and its 175 make 184, past the capacity of 180. That leaves
  // the port, the rate and the shortened log; counting later blanks would give arguments that
  // start outside the text.
  EXPECT_EQ(3, tail.Count);
  EXPECT_EQ(std::string(View(tail.Text)), Joined(ArgumentsOf(tail)));
}

TEST(CommandTailTest, ArgumentListForTheSystem) {
  // Row 6 has blanks in its home directory, so the list must keep "@/home/my opus /EZapta01.lst"
  // as one string.
  const CommandTail tail = BuildCommandTail(MakeRequest(kTailRows[6]));
  ArgumentList list;
  MakeArgumentList(tail, "vizave.com", list);
  std::vector<std::string> got;
  for (const char* const* p = list.Pointers; *p != nullptr; ++p) {
    got.emplace_back(*p);
  }
  std::vector<std::string> expected = {"vizave.com"};
  expected.insert(expected.end(), kTailRows[6].Arguments.begin(),
                  kTailRows[6].Arguments.end());
  EXPECT_EQ(expected, got);
  // Slot 0 is the program name and the six arguments fill slots 1 to 6, so the closing null is in
  // slot 7, which is Count + 1.
  EXPECT_EQ(nullptr, list.Pointers[tail.Count + 1]);
}

TEST(CommandTailTest, PastTheLastArgumentIsEmpty) {
  const CommandTail tail = BuildCommandTail(MakeRequest(kTailRows[4]));
  // This row has three arguments, at 0 to 2, so 3 is the first index past them. It and a negative
  // index both give empty text.
  EXPECT_EQ("", View(TailArgument(tail, 3)));
  EXPECT_EQ("", View(TailArgument(tail, -1)));
}

}  // namespace
