// send_list_test.cc - transfer entries of real control files and the send
// list written from them, bytes compared whole.
#include "control/send_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "control_file.h"

namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

using test::kControlName;
using test::kListName;
// Stands for a list that does not exist, as opposed to "", which is a list that was created but
// holds no name. The direction Send can come with an empty list; Get and Neither come with no list
// at all.
constexpr char kNoFile[] = "(no file)";

struct Outcome {
  Direction Way;
  std::string SendList;  ///< its bytes, or "(no file)"
};

// Reads the control file `head` + `entries` through all four readers.
Outcome WriteList(const std::string& head, const std::string& entries) {
  // The head has to be complete, since the entries are read from where the Downloads value ended
  // and a missing keyword would end the run before that.
  const test::Reading r = test::ReadControl(head + entries);
  return {r.Way, r.SendList};
}

// The two heads differ only in their line ends. Both are needed because skipping the rest of an
// entry's line must stop at a bare LF as well as at CR LF; otherwise the entry on the next line
// would be lost.
const std::string kCrLfHead =
    "Modem 1 960 0 0 960\r\nLog C:\\OPUS\\OPUS.LOG\r\n"
    "Uploads C:\\OPUS\\UPLOAD\\\r\nDownloads C:\\OPUS\\FILES\\\r\n";
const std::string kLfHead =
    "Modem 1 960 0 0 960\nLog C:\\OPUS\\OPUS.LOG\n"
    "Uploads C:\\OPUS\\UPLOAD\\\nDownloads C:\\OPUS\\FILES\\\n";

class SendListTest : public test::ControlFileTest {};

TEST_F(SendListTest, Entries) {
  struct Row {
    const char* Name;
    // Refers to kCrLfHead or kLfHead, so the line ends of the head match those of the row's
    // entries.
    const std::string& Head;
    std::string Entries;
    Direction Way;
    std::string SendList;
  };
  const std::string long179(179, 'F');
  // The first entry alone sets the direction: after a Send a later Get is listed too, and after a
  // Get no list is written. What follows a name on its line is dropped, so "Send C:\B.TXT Send
  // C:\X" lists only C:\B.TXT. An end-of-file mark in an entry's line closes the list: a name
  // before the mark is kept, as in "Send /f/a^Z", but after "Send^Z/f/x" nothing is added. As the
  // very first entry that still counts as Send and leaves an empty list, just as a lone Send does.
  const Row rows[] = {
      {"CR LF lines", kCrLfHead, "Send C:\\A.ZIP\r\nSend C:\\B.TXT\r\n",
       Direction::Send, "C:\\A.ZIP\r\nC:\\B.TXT\r\n"},
      {"bare LF lines: no entry swallowed", kLfHead,
       "Send C:\\A.ZIP\nSend C:\\B.TXT\nSend C:\\C.TXT\nSend C:\\D.TXT\n",
       Direction::Send, "C:\\A.ZIP\r\nC:\\B.TXT\r\nC:\\C.TXT\r\nC:\\D.TXT\r\n"},
      {"bare LF lines with trailing text", kLfHead,
       "Send C:\\A.ZIP 12\nSend C:\\B.TXT\tx y\nSend C:\\C.TXT\n",
       Direction::Send, "C:\\A.ZIP\r\nC:\\B.TXT\r\nC:\\C.TXT\r\n"},
      {"trailing text after a name", kCrLfHead,
       "Send C:\\A.ZIP 12\r\nSend C:\\B.TXT Send C:\\X\r\n", Direction::Send,
       "C:\\A.ZIP\r\nC:\\B.TXT\r\n"},
      {"no final line end: the last entry is listed", kCrLfHead,
       "Send C:\\A.ZIP\r\nSend C:\\B.TXT", Direction::Send,
       "C:\\A.ZIP\r\nC:\\B.TXT\r\n"},
      {"bare LF, no final line end", kLfHead, "Send C:\\A.ZIP\nSend C:\\B.TXT",
       Direction::Send, "C:\\A.ZIP\r\nC:\\B.TXT\r\n"},
      {"the only entry without a final line end", kCrLfHead, "Send C:\\A.ZIP",
       Direction::Send, "C:\\A.ZIP\r\n"},
      {"an end-of-file mark after the entries", kCrLfHead,
       "Send C:\\A.ZIP\r\n\x1A", Direction::Send, "C:\\A.ZIP\r\n"},
      {"a name ended by the end-of-file mark", kCrLfHead, "Send C:\\A.ZIP\x1A",
       Direction::Send, "C:\\A.ZIP\r\n"},
      {"an end-of-file mark in the rest of an entry's line ends the list",
       kCrLfHead, "Send /f/a 12 note\x1ASend /f/x\r\nSend /f/y\r\n",
       Direction::Send, "/f/a\r\n"},
      {"an end-of-file mark after an entry's name and a blank", kCrLfHead,
       "Send /f/a\r\nSend /f/b \x1A\r\nSend /f/y\r\n", Direction::Send,
       "/f/a\r\n/f/b\r\n"},
      {"an end-of-file mark in a bare-LF entry line", kLfHead,
       "Send /f/a x\x1A\nSend /f/y\n", Direction::Send, "/f/a\r\n"},
      // A Ctrl-Z glued to an entry's name or keyword ends the entries
      // there: nothing after it becomes an entry.
      {"an end-of-file mark glued to a name", kCrLfHead,
       "Send /f/a\x1A\r\nSend /f/late\r\n", Direction::Send, "/f/a\r\n"},
      {"an end-of-file mark glued to a name, bare LF", kLfHead,
       "Send /f/a\x1A\nSend /f/late\n", Direction::Send, "/f/a\r\n"},
      {"an end-of-file mark glued to a later name", kCrLfHead,
       "Send /f/a\r\nSend /f/b\x1A\r\nSend /f/late\r\n", Direction::Send,
       "/f/a\r\n/f/b\r\n"},
      {"an end-of-file mark glued to the first keyword", kCrLfHead,
       "Send\x1A/f/x\r\nSend /f/late\r\n", Direction::Send, ""},
      {"an end-of-file mark glued to a later keyword", kCrLfHead,
       "Send /f/a\r\nSend\x1A/f/x\r\nSend /f/late\r\n", Direction::Send,
       "/f/a\r\n"},
      {"an end-of-file mark glued to a keyword before a blank", kLfHead,
       "Send /f/a\nSend\x1A /f/x\nSend /f/late\n", Direction::Send, "/f/a\r\n"},
      {"an end-of-file mark glued to a Get keyword", kCrLfHead,
       "Get\x1A/f/up/\r\nSend /f/late\r\n", Direction::Get, kNoFile},
      {"keyword in any letter case", kCrLfHead,
       "SEND C:\\A.ZIP\r\nsend C:\\B.TXT\r\n", Direction::Send,
       "C:\\A.ZIP\r\nC:\\B.TXT\r\n"},
      {"a Get after a first Send is listed", kCrLfHead,
       "Send C:\\A.ZIP\r\nGet C:\\B.TXT\r\nSend C:\\C.TXT\r\n", Direction::Send,
       "C:\\A.ZIP\r\nC:\\B.TXT\r\nC:\\C.TXT\r\n"},
      {"other lines between the entries", kCrLfHead,
       "; comment\r\nSend C:\\A.ZIP\r\n\r\nbaud 2400\r\nSend C:\\B.TXT\r\n",
       Direction::Send, "C:\\A.ZIP\r\nC:\\B.TXT\r\n"},
      {"a name of 179 characters", kCrLfHead, "Send " + long179 + "\r\n",
       Direction::Send, long179 + "\r\n"},
      {"first entry Get: no send list", kCrLfHead,
       "Get C:\\OPUS\\UPLOAD\\\r\nSend C:\\A.ZIP\r\n", Direction::Get, kNoFile},
      {"first entry get, in lower case", kCrLfHead, "get x\r\n", Direction::Get,
       kNoFile},
      {"no entry at all", kCrLfHead, "; nothing to do\r\n", Direction::Neither,
       kNoFile},
      {"no entry, last item without line end", kCrLfHead, "Sender",
       Direction::Neither, kNoFile},
      {"no entry and nothing after the head", kCrLfHead, "", Direction::Neither,
       kNoFile},
      {"Send with no name at the end", kCrLfHead, "Send C:\\A.ZIP\r\nSend\r\n",
       Direction::Send, "C:\\A.ZIP\r\n"},
      {"a lone Send at the very end: an empty list", kCrLfHead, "Send",
       Direction::Send, ""},
  };
  // The rows share one directory, so the list of one row is still there when the next one starts.
  // The first Get row comes right after a row that wrote a list, and gets "(no file)" only because
  // the old list is erased.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const Outcome out = WriteList(row.Head, row.Entries);
    EXPECT_EQ(row.Way, out.Way);
    EXPECT_EQ(row.SendList, out.SendList);
  }
}

// The old list must go whatever the direction turns out to be. With Get or no entry no file may
// remain, and with Send the new name must stand alone. The old text is longer than the new one, so
// a list that was appended to or only overwritten from its start would show.
TEST_F(SendListTest, OldSendListIsErasedFirst) {
  WriteFileBytes(kListName, "C:\\OLD\\ONE.ZIP\r\nC:\\OLD\\TWO.ZIP\r\n");
  EXPECT_EQ(kNoFile,
            WriteList(kCrLfHead, "Get C:\\OPUS\\UPLOAD\\\r\n").SendList);

  WriteFileBytes(kListName, "C:\\OLD\\ONE.ZIP\r\nC:\\OLD\\TWO.ZIP\r\n");
  EXPECT_EQ(kNoFile, WriteList(kCrLfHead, "").SendList);

  WriteFileBytes(kListName, "C:\\OLD\\ONE.ZIP\r\nC:\\OLD\\TWO.ZIP\r\n");
  EXPECT_EQ("C:\\N.ZIP\r\n",
            WriteList(kCrLfHead, "Send C:\\N.ZIP\r\n").SendList);
}

// Calls ReadTransferEntry directly, without the other readers, so the file needs no head. Each
// call goes on from where the last one stopped, and all of them fill the same entry.
TEST_F(SendListTest, TransferEntriesOneByOne) {
  // The first call passes over x, takes Get and C:\UP\, and drops "1 2" with the rest of the line.
  // The second takes SEND and finds B on the next line. The third meets only end, which is no
  // keyword and has no line end after it.
  WriteFileBytes(kControlName, "x Get C:\\UP\\ 1 2\r\nSEND\r\nB\nend");
  TextFile control;
  Open(control, MakeFixed(kControlName));
  TransferEntry entry;
  ASSERT_TRUE(ReadTransferEntry(control, entry, EmptyDriveMap()));
  // The keyword keeps the letters of the file, though it is matched in any case; the direction is
  // what callers can compare.
  EXPECT_EQ("Get", View(entry.Keyword));
  EXPECT_EQ(Direction::Get, entry.Way);
  EXPECT_EQ("C:\\UP\\", View(entry.Name));
  // A name may stand on the line after its keyword.
  ASSERT_TRUE(ReadTransferEntry(control, entry, EmptyDriveMap()));
  EXPECT_EQ("SEND", View(entry.Keyword));
  EXPECT_EQ(Direction::Send, entry.Way);
  EXPECT_EQ("B", View(entry.Name));
  EXPECT_FALSE(ReadTransferEntry(control, entry, EmptyDriveMap()));
  // With no entry left, the last item read stays in Keyword, so false does not mean an empty
  // Keyword.
  EXPECT_EQ("end", View(entry.Keyword));
  EXPECT_EQ(Direction::Neither, entry.Way);
  // AtEnd takes no file, so it has to be asked right after the read it is meant for, before
  // another file is touched.
  EXPECT_TRUE(AtEnd());
  // At the end it stays at the end.
  EXPECT_FALSE(ReadTransferEntry(control, entry, EmptyDriveMap()));
  // The "end" of the call before must not linger: a read that finds no item clears the keyword.
  EXPECT_EQ("", View(entry.Keyword));
  Close(control);
}

}  // namespace
