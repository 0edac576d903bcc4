// task_test.cc - the command line's arguments, the task number, the work
// file names, the home directory and the exit code of a status.
#include "main/task.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "capture.h"
#include "main/main_sequence.h"

namespace {

// A command line from the words after the program name.
struct Words {
  explicit Words(std::vector<std::string> words) : Texts(std::move(words)) {
    // The program name goes in first, so that the words given are arguments 1 and up. The pointers
    // are taken only after this insertion, because it can move the strings.
    Texts.insert(Texts.begin(), "zapta8k-g");
    for (std::string& text : Texts) Pointers.push_back(text.data());
  }
  // The result points into Pointers and Texts, so the Words object must live as long as the
  // CommandLine is used.
  CommandLine Line() const { return {int(Pointers.size()), Pointers.data()}; }
  std::vector<std::string> Texts;
  std::vector<char*> Pointers;
};

TEST(TaskTest, ArgumentsAreSplitAtSeparatorsAndCommas) {
  // Five words give six arguments: the comma splits the first, the tab splits the second, the
  // empty word gives none, and a run of separators counts as one. The control character before q
  // is a separator too.
  const Words words({"-T2,X", "a\tb", "", " ,, c", "\x01q"});
  const CommandLine line = words.Line();
  const std::vector<std::string> expected = {"-T2", "X", "a", "b", "c", "q"};
  ASSERT_EQ(ArgumentCount(line), int(expected.size()));
  for (int i = 0; i < int(expected.size()); ++i) {
    EXPECT_EQ(View(Argument(line, i + 1)), expected[std::size_t(i)]);
  }
  // Numbers outside 1 to the argument count give an empty text, not a failure.
  EXPECT_EQ(View(Argument(line, 0)), "");
  EXPECT_EQ(View(Argument(line, 7)), "");
  // An argument of 300 characters is cut to what a FixedString holds.
  EXPECT_EQ(Length(Argument(Words({std::string(300, 'x')}).Line(), 1)),
            kFixedCapacity);
}

TEST(TaskTest, TaskNumberTable) {
  struct Row {
    std::vector<std::string> Words;
    int Expected;
  };
  // The first -T with a number other than 0 wins: "-T0 -T5" gives 5, but "-T5 -T7" stays 5. A -T
  // without digits is passed over, and the option must begin its argument.
  const Row rows[] = {
      {{}, 0},
      {{"-T1"}, 1},
      {{"-t3"}, 3},
      {{"-T0", "-T5"}, 5},
      {{"-T5", "-T7"}, 5},
      {{"-T", "-T9"}, 9},
      {{"-T2,X"}, 2},
      {{"X-T1"}, 0},
      {{"-x", "-T12"}, 12},
      {{"-T255"}, 255},
      {{"-T007"}, 7},
      {{"-T+4"}, 4},
      // 181 characters: the value is read whole, not cut to 180.
      {{"-T" + std::string(177, '0') + "07"}, 7},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(GetTaskNumber(Words(row.Words).Line()), row.Expected)
        << (row.Words.empty() ? "(none)" : row.Words[0]);
  }
}

TEST(TaskTest, TaskAbove255IsAFailureNotAnotherTask) {
  // The last is 205 characters long: cut to 180 it would read as task 0.
  const std::string values[] = {"-T256", "-T4294967297", "-T0000000000300",
                                "-T" + std::string(200, '0') + "300"};
  for (const std::string& value : values) {
    const test::ChildOutcome outcome =
        test::RunInChild([&] { GetTaskNumber(Words({value}).Line()); });
    // The message itself is cut to kMessageCapacity, so the expected text is cut the same way for
    // the long value.
    EXPECT_EQ(outcome.Stdout, ("Task : number above 255 (" + value + ")")
                                  .substr(0, kMessageCapacity));
    EXPECT_EQ(outcome.ExitCode, 1);
  }
}

// The variant chooses the first letter of the names. Task numbers are padded to two digits and
// grow to three from 100 on.
TEST(TaskTest, WorkFileNamesOfBothDeliverables) {
  const Variant& g = kVariantG;
  const Variant& plain = kVariantPlain;
  const WorkFiles one = MakeWorkFileNames(g, 1);
  EXPECT_EQ(View(one.Control), "EZapta01.ctl");
  EXPECT_EQ(View(one.Result), "EZapta01.log");
  EXPECT_EQ(View(one.SendList), "EZapta01.lst");
  EXPECT_EQ(View(one.TransferLog), "xfer01.log");
  EXPECT_EQ(View(MakeWorkFileNames(plain, 0).Control), "DZapta00.ctl");
  EXPECT_EQ(View(MakeWorkFileNames(plain, 10).SendList), "DZapta10.lst");
  EXPECT_EQ(View(MakeWorkFileNames(g, 100).Control), "EZapta100.ctl");
  EXPECT_EQ(View(MakeWorkFileNames(g, 255).TransferLog), "xfer255.log");
}

TEST(TaskTest, HomeDirectoryEndsWithSlashAndIsDoubleAtTheRoot) {
  test::ScopedTempDir dir;
  EXPECT_EQ(View(GetHomeDirectory()), dir.Path() + "/");
  const test::ChildOutcome root = test::RunInChild([] {
    // The directory is changed in the child only. If that fails nothing is written, and the
    // comparison below fails.
    if (::chdir("/") != 0) return;
    // The FixedString must outlive the view of it.
    const FixedString directory = GetHomeDirectory();
    const std::string_view home = View(directory);
    (void)::write(1, home.data(), home.size());
  });
  EXPECT_EQ(root.Stdout, "//");
}

TEST(TaskTest, ExitCodeOfStatus) {
  struct Row {
    std::uint16_t Status;
    int Expected;
  };
  // The low byte is the exit code when it is not 0: 521 is 0x0209 and gives 9. A status that is
  // not 0 but has a low byte of 0 gives 1, so 512 gives 1 and not 2, and a failure is never
  // reported as 0.
  const Row rows[] = {{0, 0},      {2, 2},          {3, 3},
                      {0x0103, 3}, {256, 1},        {512, 1},
                      {521, 9},    {0x0200 + 2, 2}, {0xFFFF, 255}};
  for (const Row& row : rows) {
    EXPECT_EQ(ExitCodeOf(row.Status), row.Expected) << row.Status;
  }
}

}  // namespace
