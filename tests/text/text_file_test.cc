// text_file_test.cc - reading items and characters, writing, and the
// failures of the text layer, on real files in a temporary directory.
#include "text/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "capture.h"

namespace {

using test::ReadFileBytes;
using test::RunInChild;
using test::ScopedTempDir;
using test::WriteFileBytes;

// What one ReadItem gave: the item and the end-of-file flag after it.
struct Item {
  std::string Text;
  // Taken straight after the read, because the next read sets or clears it anew.
  bool End;
  // Lets EXPECT_EQ compare whole vectors of items, text and flag together.
  bool operator==(const Item&) const = default;
};

// GoogleTest prints a mismatch through this operator. It finds it by argument type, so it must
// stay in the namespace of Item.
std::ostream& operator<<(std::ostream& out, const Item& item) {
  return out << "{\"" << item.Text << "\", " << item.End << "}";
}

// Reads exactly count items and does not stop at the end of the file, so a row can also state what
// further reads give there.
std::vector<Item> ReadItems(const std::string& bytes, int count,
                            bool inLine = false) {
  WriteFileBytes("in.txt", bytes);
  TextFile file;
  Open(file, MakeFixed("in.txt"));
  std::vector<Item> items;
  for (int i = 0; i < count; ++i) {
    // A new string for each read, so an item left over from the last one cannot pass for a result.
    FixedString s;
    if (inLine) {
      ReadItemInLine(file, s);
    } else {
      ReadItem(file, s);
    }
    // AtEnd takes no file: the flag is shared by all files and tells of the latest read. The text
    // is copied because the view points into s, which ends with this pass.
    items.push_back({std::string(View(s)), AtEnd()});
  }
  Close(file);
  return items;
}

class TextFileTest : public ::testing::Test {
 protected:
  // Made anew for each test. The plain file names used below are relative and lie in this
  // directory.
  ScopedTempDir dir_;
};

TEST_F(TextFileTest, ItemsAcrossLinesAndSeparators) {
  struct Row {
    const char* Name;
    std::string Bytes;
    std::vector<Item> Expected;
  };
  const std::string ctrlZ(1, kEndOfFileChar);
  // In the first row the item stops at the CR with the LF still unread, so the flag stays clear
  // until a third read finds nothing more. In "a bc" the last item runs into the end and comes
  // back whole with the flag already set, so a caller must use the text before it acts on the
  // flag.
  const Row rows[] = {
      {"crlf end: flag clear after the last item, set by the next read",
       "Send C:\\X.ZIP\r\n",
       {{"Send", false}, {"C:\\X.ZIP", false}, {"", true}, {"", true}}},
      {"no line end: last item whole, flag set at once",
       "a bc",
       {{"a", false}, {"bc", true}, {"", true}}},
      {"items on any line, tabs and runs of separators",
       "\t a\r\n\r\n\tb  c\n",
       {{"a", false}, {"b", false}, {"c", false}, {"", true}}},
      {"ctrl-z inside is skipped like a blank, ends an item with the flag",
       "a" + ctrlZ + ctrlZ + " b\r\n",
       {{"a", true}, {"b", false}, {"", true}}},
      {"comma and semicolon are ordinary characters",
       "Log=C:\\X,y;z\r\n",
       {{"Log=C:\\X,y;z", false}, {"", true}}},
      {"empty file", "", {{"", true}, {"", true}}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReadItems(row.Bytes, int(row.Expected.size())), row.Expected)
        << row.Name;
  }
}

// The first read stops at the capacity and the second goes on with the remaining 20 characters;
// none is lost at the seam.
TEST_F(TextFileTest, ItemLongerThanCapacityComesBackInPieces) {
  const std::string name(kFixedCapacity + 20, 'n');
  const auto items = ReadItems(name + "\r\n", 3);
  EXPECT_EQ(items[0].Text, name.substr(0, kFixedCapacity));
  EXPECT_EQ(items[1].Text, name.substr(kFixedCapacity));
  EXPECT_EQ(items[2], (Item{"", true}));
}

TEST_F(TextFileTest, ItemIsCutWhenFullOrHoldingANul) {
  // The length 4 is needed because the literal holds a NUL, where a plain conversion to
  // std::string would stop.
  WriteFileBytes("in.txt", "whole " + std::string("a\0b ", 4) +
                               std::string(kFixedCapacity, 'f') + " x\r\n");
  TextFile file;
  Open(file, MakeFixed("in.txt"));
  FixedString s;
  ReadItem(file, s);
  EXPECT_FALSE(ItemIsCut(file, s));
  ReadItem(file, s);
  // The item in the file is "a", NUL, "b", but the view ends at the NUL.
  EXPECT_EQ(View(s), "a");
  EXPECT_TRUE(ItemIsCut(file, s));
  ReadItem(file, s);
  // This item has exactly kFixedCapacity letters and lost nothing. A full string counts as cut all
  // the same.
  EXPECT_TRUE(ItemIsCut(file, s));
  ReadItem(file, s);
  EXPECT_FALSE(ItemIsCut(file, s));
  ReadItem(file, s);  // the end: an empty item is whole
  EXPECT_FALSE(ItemIsCut(file, s));
  Close(file);
}

// Once "12" has ended the line, further reads give empty items and "R" is not reached. The clear
// flag tells this end of a line from the end of the file.
TEST_F(TextFileTest, InLineItemsNeverComeFromTheNextLine) {
  const auto items = ReadItems("S 12\nR 7 x\r\n", 6, true);
  const std::vector<Item> expected = {{"S", false}, {"12", false}, {"", false},
                                      {"", false},  {"", false},   {"", false}};
  EXPECT_EQ(items, expected);
}

// SkipLine reads through the next LF whatever came before, so after an item ended by LF it takes
// the following line. SkipRestOfLine looks at how the item ended and skips nothing if its line is
// already used up.
TEST_F(TextFileTest, SkipLineAndSkipRestOfLine) {
  WriteFileBytes("in.txt", "a\nb\nc\r\nd");
  TextFile file;
  Open(file, MakeFixed("in.txt"));
  FixedString s;
  ReadItem(file, s);  // "a", its LF consumed
  SkipLine(file);     // swallows the whole line "b"
  ReadItem(file, s);
  EXPECT_EQ(View(s), "c");
  SkipRestOfLine(file);  // ended by CR: the LF is still to skip
  ReadItem(file, s);
  EXPECT_EQ(View(s), "d");
  EXPECT_TRUE(AtEnd());
  SkipLine(file);  // at the end: returns at once
  Close(file);

  WriteFileBytes("lf.txt", "a\nb\n");
  Open(file, MakeFixed("lf.txt"));
  ReadItem(file, s);
  SkipRestOfLine(file);  // the LF ended "a": nothing more is skipped
  ReadItem(file, s);
  EXPECT_EQ(View(s), "b");
  Close(file);
}

TEST_F(TextFileTest, ReadCharGivesCtrlZAtTheEnd) {
  // The explicit length keeps the NUL in the file, to show that it is read as an ordinary
  // character.
  WriteFileBytes("in.txt", std::string("x\0", 2));
  TextFile file;
  Open(file, MakeFixed("in.txt"));
  EXPECT_EQ(ReadChar(file), 'x');
  EXPECT_FALSE(AtEnd());
  EXPECT_EQ(ReadChar(file), '\0');
  EXPECT_EQ(ReadChar(file), kEndOfFileChar);
  EXPECT_TRUE(AtEnd());
  // Drops the flag without another read; otherwise it would stay set after the file is closed.
  ClearEnd();
  EXPECT_FALSE(AtEnd());
  Close(file);
}

TEST_F(TextFileTest, WritesAreExactAndUnbuffered) {
  TextFile file;
  Create(file, MakeFixed("out.txt"));
  WriteString(file, MakeFixed("Sent x"));
  WriteText(file, " ");
  WriteString(file, DecimalText(0));
  WriteLine(file);
  WriteString(file, MakeFixed(""));
  // Nothing is held back: the bytes are in the file before it is closed.
  EXPECT_EQ(ReadFileBytes("out.txt"), "Sent x 0\r\n");
  WriteString(file, DecimalText(4294967295u));
  Close(file);
  EXPECT_EQ(ReadFileBytes("out.txt"), "Sent x 0\r\n4294967295");

  Create(file, MakeFixed("out.txt"));  // empties it
  Close(file);
  EXPECT_EQ(ReadFileBytes("out.txt"), "");
}

// The old Ctrl-Z is neither removed nor overwritten, and the new text goes behind it.
TEST_F(TextFileTest, AppendOpenWritesAtTheEndAfterAnyCtrlZ) {
  WriteFileBytes("log.txt", std::string("old\r\n") + kEndOfFileChar);
  TextFile file;
  AppendOpen(file, MakeFixed("log.txt"));
  WriteText(file, "new\r\n");
  Close(file);
  EXPECT_EQ(ReadFileBytes("log.txt"),
            std::string("old\r\n") + kEndOfFileChar + "new\r\n");
}

TEST_F(TextFileTest, ExistsAndErase) {
  WriteFileBytes("EZapta01.lst", "x");
  test::WriteFileBytes(".hidden", "x");
  ::mkdir("adir", 0755);
  EXPECT_TRUE(Exists(MakeFixed("EZapta01.lst")));
  EXPECT_TRUE(Exists(MakeFixed("EZapta0?.lst")));
  EXPECT_TRUE(Exists(MakeFixed("*.lst")));
  EXPECT_FALSE(Exists(MakeFixed("*.ctl")));
  EXPECT_FALSE(Exists(MakeFixed("adir")));  // a directory is no file
  // The directory exists but holds no files, which gives false; a missing directory would end the
  // run.
  EXPECT_FALSE(Exists(MakeFixed("adir/*")));
  Erase(MakeFixed("EZapta01.lst"));
  EXPECT_FALSE(Exists(MakeFixed("EZapta01.lst")));
  Erase(MakeFixed("EZapta01.lst"));  // already gone: no failure
}

TEST_F(TextFileTest, CurrentDirectoryHasNoOuterSlashes) {
  const std::string expected = dir_.Path().substr(1);
  EXPECT_EQ(View(CurrentDirectory()), expected);
  // The change of directory stays in the child, so the other tests keep theirs.
  const auto root = RunInChild([] {
    if (::chdir("/") != 0) return;
    // Needs a name of its own, since the view below points into it and would dangle if taken from
    // a temporary.
    const FixedString here = CurrentDirectory();
    const std::string_view text = View(here);
    ::write(1, text.data(), text.size());
  });
  // "/" loses its only slash, so the root directory is the empty text.
  EXPECT_EQ(root.Stdout, "");
  EXPECT_EQ(root.ExitCode, 0);
}

}  // namespace
