// display_lines_test.cc - the progress, last and summary lines.
#include "display/display_lines.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "display/line_text.h"

namespace vizave::display {
namespace {

// A send of big.zip at 43690 cps for 12 s, then 524288 on the line.
TransferView Moving(const std::string& name = "big.zip") {
  // One sample a second gives the rate its history. The last one is 12000 * 43690 / 1000 = 524280
  // bytes at 12000 ms, the figure the tests below expect.
  TransferView view = SendView({name, "readme.txt"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 1000000), 0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
  for (std::int64_t t = 1000; t <= 12000; t += 1000)
    NoteStreamed(view, static_cast<std::uint64_t>(t) * 43690 / 1000, t);
  return view;
}

// Send batch: delivered in 26 s, refused, failed at 300, cut short at
// 524288, never sent; the session ends with `reason`.
TransferView Batch(StopReason reason) {
  // The session's clock runs from the first file at 1000 to EndView at 33000, which gives the 32 s
  // in the summary.
  TransferView view = SendView({"a.zip", "b.txt", "c.bin", "d.iso", "e"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 1000000), 1000);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 1000);
  ApplyEvent(view, MakeEvent(EventKind::Ended, 0, 1000000, FileEnd::Delivered),
             27000);
  ApplyEvent(view, MakeEvent(EventKind::Offered, 1, 50), 27000);
  ApplyEvent(view, MakeEvent(EventKind::Ended, 1, 0, FileEnd::Refused), 27000);
  ApplyEvent(view, MakeEvent(EventKind::Offered, 2, 900), 27000);
  ApplyEvent(view, MakeEvent(EventKind::Started, 2, 0), 27000);
  ApplyEvent(view, MakeEvent(EventKind::Ended, 2, 300, FileEnd::Failed), 28000);
  ApplyEvent(view, MakeEvent(EventKind::Offered, 3, 1000000), 28000);
  ApplyEvent(view, MakeEvent(EventKind::Started, 3, 0), 28000);
  // The fourth file gets no Ended event: EndView finds it still moving and marks it incomplete
  // with the session's reason. The fifth was never offered and becomes "not sent".
  ApplyEvent(view, MakeEvent(EventKind::Progress, 3, 524288), 31000);
  EndView(view, reason, 33000);
  return view;
}

// The rate covers the last 5 s. At 15000 that is (524280 - 436900) / 5 = 17476 cps. The time left
// is rounded up: the 475720 bytes still to go take 27.2 s at that rate, shown as 0:28.
TEST(DisplayLinesTest, ProgressLine) {
  const TransferView view = Moving();
  EXPECT_EQ("file 1/2  big.zip  524280/1000000 bytes  43690 cps  0:11 left",
            ProgressLine(view, 0, 12000, 80));
  // After a 3 s stall the rate has fallen; after 5 s it is gone, and the
  // time left with it.
  EXPECT_EQ("file 1/2  big.zip  524280/1000000 bytes  17476 cps  0:28 left",
            ProgressLine(view, 0, 15000, 80));
  EXPECT_EQ("file 1/2  big.zip  524280/1000000 bytes  0 cps",
            ProgressLine(view, 0, 17000, 80));
}

// A caller that stops answering: the line says how long it has waited,
// against the idle limit, at 80 columns and at 40.
TEST(DisplayLinesTest, AStallIsShownAgainstTheLimit) {
  // With an idle limit set, the wait takes the place of the rate once no data has come for 5 s.
  // The last data came at 12000, so 16999 is still too early, and 47000 shows 0:35.
  TransferView view = Moving();
  view.IdleLimitMillis = 60000;
  EXPECT_EQ(std::string::npos,
            ProgressLine(view, 0, 16999, 80).find("waiting"));
  EXPECT_EQ(
      "file 1/2  big.zip  524280/1000000 bytes  waiting for the caller 0:05 "
      "of 1:00",
      ProgressLine(view, 0, 17000, 80));
  EXPECT_EQ(
      "file 1/2  big.zip  524280/1000000 bytes  waiting for the caller 0:35 "
      "of 1:00",
      ProgressLine(view, 0, 47000, 80));
  // At 60 columns the byte count goes before the wait is shortened.
  EXPECT_EQ("file 1/2  big.zip  waiting for the caller 0:35 of 1:00",
            ProgressLine(view, 0, 47000, 60));
  // At 40 the wait loses "for the caller"; the result is exactly the 39 characters allowed.
  EXPECT_EQ("file 1/2  big.zip  waiting 0:35 of 1:00",
            ProgressLine(view, 0, 47000, 40));
  // New data: the wait is over.
  NoteStreamed(view, 600000, 48000);
  EXPECT_EQ(std::string::npos,
            ProgressLine(view, 0, 48000, 80).find("waiting"));
}

TEST(DisplayLinesTest, ProgressLineBeforeDataAndWithoutASize) {
  // A receive does not know how many files will come, so the line says "file 1" with no total, and
  // the name arrives with the Offered event. Without a size there is no time left to show either.
  TransferView view = ReceiveView();
  ApplyEvent(
      view,
      MakeEvent(EventKind::Offered, 0, kUnknownSize, FileEnd::Failed, "up.txt"),
      0);
  EXPECT_EQ("file 1  up.txt  starting", ProgressLine(view, 0, 0, 80));
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
  // Less than 5 s after the start, the rate is taken over the time there is: 20000 bytes in 2 s.
  ApplyEvent(view, MakeEvent(EventKind::Progress, 0, 20000), 2000);
  EXPECT_EQ("file 1  up.txt  20000 bytes  10000 cps",
            ProgressLine(view, 0, 2000, 80));
  TransferView send = SendView({"a"});
  ApplyEvent(send, MakeEvent(EventKind::Offered, 0, 77), 0);
  EXPECT_EQ("file 1/1  a  77 bytes  starting", ProgressLine(send, 0, 0, 80));
}

TEST(DisplayLinesTest, LastLineForEveryFile) {
  // Rates are cut to whole numbers, not rounded: 1000000 bytes in 26 s is 38461.5, shown as 38461.
  const TransferView view = Batch(StopReason::LineDropped);
  const char* const expected[] = {
      "file 1/5  a.zip  1000000 bytes  complete in 0:26, 38461 cps",
      "file 2/5  b.txt  refused",
      "file 3/5  c.bin  300/900 bytes  failed",
      "file 4/5  d.iso  524288/1000000 bytes  incomplete: line dropped",
      "file 5/5  e  not sent",
  };
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(expected[i], LastLine(view, i, 80));
  // The bytes of unfinished files count too: 1000000 + 300 + 524288 = 1524588. The width is 132
  // because this summary does not fit in 80 columns.
  EXPECT_EQ(
      "5 files, 1 complete, 1 refused, 1 failed, 1 incomplete, 1 not sent, "
      "1524588 bytes in 0:32, stopped: line dropped",
      SummaryLine(view, 132));
}

TEST(DisplayLinesTest, IncompleteSaysWhy) {
  const std::pair<StopReason, const char*> rows[] = {
      {StopReason::None, "incomplete"},
      {StopReason::LineDropped, "incomplete: line dropped"},
      {StopReason::CarrierLost, "incomplete: carrier lost"},
      {StopReason::Idle, "incomplete: idle"},
      {StopReason::PeerCancelled, "incomplete: caller cancelled"},
      {StopReason::WeCancelled, "incomplete: cancelled"},
      {StopReason::ProtocolFailed, "incomplete: protocol failed"},
  };
  // The reason belongs to the file that was moving when the session ended, index 3 in the batch.
  // The failed and refused files keep their own endings.
  for (const auto& [reason, text] : rows) {
    const TransferView view = Batch(reason);
    EXPECT_EQ(std::string("file 4/5  d.iso  524288/1000000 bytes  ") + text,
              LastLine(view, 3, 80));
    const std::string summary = SummaryLine(view, 200);
    // StopText supplies the summary's wording, so a new wording there needs the table above
    // changed as well. An empty text means the summary must have no "stopped" part at all.
    const std::string why = StopText(reason);
    if (why.empty())
      EXPECT_EQ(std::string::npos, summary.find("stopped")) << summary;
    else
      EXPECT_NE(std::string::npos, summary.find(", stopped: " + why))
          << summary;
  }
}

// Offered and ended at the same millisecond, the file has an elapsed time of zero, by which no
// rate can be divided. The duration is cut down to whole seconds, so 999 ms also reads 0:00.
TEST(DisplayLinesTest, AFileUnderASecondShowsNoRate) {
  TransferView view = SendView({"quick"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 200000), 5);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 5);
  ApplyEvent(view, MakeEvent(EventKind::Ended, 0, 200000, FileEnd::Delivered),
             5);
  EndView(view, StopReason::None, 5);
  EXPECT_EQ("file 1/1  quick  200000 bytes  complete in 0:00",
            LastLine(view, 0, 80));
  // 999 ms: still none; a second: its rate
  TransferView tiny = SendView({"tiny"});
  ApplyEvent(tiny, MakeEvent(EventKind::Offered, 0, 19), 0);
  ApplyEvent(tiny, MakeEvent(EventKind::Started, 0, 0), 0);
  ApplyEvent(tiny, MakeEvent(EventKind::Ended, 0, 19, FileEnd::Delivered), 999);
  EXPECT_EQ("file 1/1  tiny  19 bytes  complete in 0:00",
            LastLine(tiny, 0, 80));
  TransferView second = SendView({"second"});
  ApplyEvent(second, MakeEvent(EventKind::Offered, 0, 1000), 0);
  ApplyEvent(second, MakeEvent(EventKind::Started, 0, 0), 0);
  ApplyEvent(second, MakeEvent(EventKind::Ended, 0, 1000, FileEnd::Delivered),
             1000);
  EXPECT_EQ("file 1/1  second  1000 bytes  complete in 0:01, 1000 cps",
            LastLine(second, 0, 80));
  // A single file is counted as "1 file", without the plural.
  EXPECT_EQ("1 file, 1 complete, 200000 bytes in 0:00", SummaryLine(view, 80));
}

// The byte count on the line includes the 600000 the receiver already had, but rates use only what
// moved: 100000 in the first second. The 300000 still to go then take 0:03.
TEST(DisplayLinesTest, AResumeCountsWhatMovedFromWhereItStarted) {
  TransferView view = SendView({"big.zip"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 1000000), 0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 600000), 0);
  NoteStreamed(view, 700000, 1000);
  EXPECT_EQ("file 1/1  big.zip  700000/1000000 bytes  100000 cps  0:03 left",
            ProgressLine(view, 0, 1000, 80));
  ApplyEvent(view, MakeEvent(EventKind::Ended, 0, 1000000, FileEnd::Delivered),
             4000);
  EndView(view, StopReason::None, 4000);
  // The rate is (1000000 - 600000) / 4 s = 100000 cps, while the size shown is the whole file's.
  EXPECT_EQ("file 1/1  big.zip  1000000 bytes  complete in 0:04, 100000 cps",
            LastLine(view, 0, 80));
  // The summary counts the 400000 bytes moved in this session, not the size of the file.
  EXPECT_EQ("1 file, 1 complete, 400000 bytes in 0:04", SummaryLine(view, 80));
}

TEST(DisplayLinesTest, EmptyReceive) {
  TransferView view = ReceiveView();
  // The view ends at 60000 but the summary says 0:00, as no file ever came to start the clock.
  EndView(view, StopReason::Idle, 60000);
  EXPECT_EQ("0 files, 0 bytes in 0:00, stopped: idle", SummaryLine(view, 80));
}

// The words and figures of a line: what fitting may keep or drop, never
// cut.
std::set<std::string> Tokens(const std::string& line) {
  // The added space ends the last word, which would otherwise be lost. Splitting at '/' lets
  // "524280/1000000 bytes" shrink to "524280 bytes" and still count as whole figures.
  std::set<std::string> tokens;
  std::string token;
  for (const char c : line + ' ') {
    // "incomplete: carrier lost" gives way to "incomplete": a word ended
    // by a colon is whole without it too.
    if (c == ' ' || c == ',' || c == '/' || c == ':') {
      // Fields are two spaces apart and commas are followed by one, so empty pieces turn up and
      // are skipped. No token in the set is empty, which lets callers use back().
      if (!token.empty()) tokens.insert(token);
      token.clear();
    } else {
      token += c;
    }
  }
  return tokens;
}

TEST(DisplayLinesTest, EveryLineFitsEveryWidthWithWholeFigures) {
  // At 154 characters the name is longer than the widest screen tried, so it has to be cut or
  // dropped at each width.
  const std::string longName = std::string(150, 'n') + ".zip";
  const TransferView moving = Moving(longName);
  const TransferView ended = Batch(StopReason::CarrierLost);
  TransferView named = Batch(StopReason::CarrierLost);
  // The names are replaced after the batch has run, so both views have the same endings and differ
  // only in their names.
  for (FileView& file : named.Files) file.Name = longName;

  std::vector<std::pair<std::string, std::vector<std::string>>> kinds;
  for (const int width : {1, 10, 20, 40, 80, 132}) {
    std::vector<std::string> lines = {ProgressLine(moving, 0, 12000, width),
                                      SummaryLine(ended, width)};
    for (std::size_t i = 0; i < ended.Files.size(); ++i) {
      lines.push_back(LastLine(ended, i, width));
      lines.push_back(LastLine(named, i, width));
    }
    // A width of 1000 drops nothing and so gives the full text to compare with. These lines must
    // be added in the same order as the ones above, because they are paired by index.
    std::vector<std::string> wide = {ProgressLine(moving, 0, 12000, 1000),
                                     SummaryLine(ended, 1000)};
    for (std::size_t i = 0; i < ended.Files.size(); ++i) {
      wide.push_back(LastLine(ended, i, 1000));
      wide.push_back(LastLine(named, i, 1000));
    }
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const std::string& line = lines[k];
      EXPECT_LE(line.size(), Room(width)) << width << ": " << line;
      // Each word on the narrow line must also stand in the full one. A figure cut from 524280 to
      // 5242 would be found here, while a field left out altogether is allowed.
      const std::set<std::string> whole = Tokens(wide[k]);
      for (const std::string& token : Tokens(line)) {
        if (token.back() == '~') continue;  // the cut name
        EXPECT_TRUE(whole.count(token) == 1)
            << width << ": '" << token << "' in " << line;
      }
    }
  }
}

TEST(DisplayLinesTest, NarrowScreensDropFieldsInOrder) {
  // The full line is 61 characters, so it fits at width 62 and not at 61. The rate goes first,
  // then the time left, the total size and the byte count. After that the name is cut and then
  // dropped, and if even "file 1/2" does not fit the line is empty.
  const TransferView view = Moving();
  const struct {
    int Width;
    const char* Line;
  } rows[] = {
      {80, "file 1/2  big.zip  524280/1000000 bytes  43690 cps  0:11 left"},
      {62, "file 1/2  big.zip  524280/1000000 bytes  43690 cps  0:11 left"},
      {61, "file 1/2  big.zip  524280/1000000 bytes  0:11 left"},
      {50, "file 1/2  big.zip  524280/1000000 bytes"},
      {35, "file 1/2  big.zip  524280 bytes"},
      {24, "file 1/2  big.zip"},
      {20, "file 1/2  big.zip"},
      {14, "file 1/2  bi~"},
      {10, "file 1/2"},
      {8, ""},
      {1, ""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(row.Line, ProgressLine(view, 0, 12000, row.Width)) << row.Width;
  const TransferView ended = Batch(StopReason::None);
  // For a finished file the rate goes first, then the duration, the size and the name; the outcome
  // outlasts the name. At 41 the line is exactly the 40 characters allowed, and one column less
  // costs it the size.
  const struct {
    int Width;
    const char* Line;
  } lasts[] = {
      {80, "file 1/5  a.zip  1000000 bytes  complete in 0:26, 38461 cps"},
      {50, "file 1/5  a.zip  1000000 bytes  complete in 0:26"},
      {41, "file 1/5  a.zip  1000000 bytes  complete"},
      {40, "file 1/5  a.zip  complete"},
      {30, "file 1/5  a.zip  complete"},
      {20, "file 1/5  complete"},
      {10, "file 1/5"},
  };
  for (const auto& row : lasts)
    EXPECT_EQ(row.Line, LastLine(ended, 0, row.Width)) << row.Width;
}

// A file cut short keeps its name on a narrow screen: the reason goes
// first (the summary says why the session stopped), the name is cut with
// '~'.
TEST(DisplayLinesTest, AFailedFileKeepsItsNameAt40Columns) {
  const TransferView view = Batch(StopReason::PeerCancelled);
  // At 40 columns the fourth file's line would still be 49 characters without its reason, so the
  // byte count goes too. The failed file's 38 fit whole.
  const struct {
    int Width;
    std::size_t Index;
    const char* Line;
  } rows[] = {
      {80, 3,
       "file 4/5  d.iso  524288/1000000 bytes  incomplete: caller cancelled"},
      {40, 3, "file 4/5  d.iso  incomplete"},
      {80, 2, "file 3/5  c.bin  300/900 bytes  failed"},
      {40, 2, "file 3/5  c.bin  300/900 bytes  failed"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(row.Line, LastLine(view, row.Index, row.Width)) << row.Width;
  // The long name is the second file, so that its line is tested while the first was never
  // offered.
  TransferView longName =
      SendView({"a.zip", "a-very-long-name-of-a-file-indeed.zip"});
  ApplyEvent(longName, MakeEvent(EventKind::Offered, 1, 1000), 0);
  ApplyEvent(longName, MakeEvent(EventKind::Started, 1, 0), 0);
  EndView(longName, StopReason::PeerCancelled, 5000);
  // 10 characters for "file 2/2" and its gap, 17 for the cut name, 2 for a gap and 10 for
  // "incomplete" make exactly 39.
  EXPECT_EQ("file 2/2  a-very-long-name~  incomplete",
            LastLine(longName, 1, 40));
  EXPECT_EQ(
      "file 2/2  a-very-long-name-of-a-file-indeed.zip  0/1000 bytes  "
      "incomplete: caller cancelled",
      LastLine(longName, 1, 100));
  // Here the cut name alone makes the room: 25 characters, with the '~', leave space for the byte
  // count and the full reason in 79.
  EXPECT_EQ(
      "file 2/2  a-very-long-name-of-a-fi~  0/1000 bytes  incomplete: caller "
      "cancelled",
      LastLine(longName, 1, 80));
}

// A listed file that is missing counts in the batch and shows why, at 80
// columns and at 40.
TEST(DisplayLinesTest, AMissingFileIsCountedAndShown) {
  TransferView view = SendView({"a.zip", "b.zip", "c.zip"});
  // The missing file is added behind the three listed ones, so their indexes 0 to 2 stay valid for
  // the events, and it raises the total to 4.
  AddUnsendable(view, "MISSING.ZIP", "not found");
  for (std::size_t i = 0; i < 3; ++i) {
    ApplyEvent(view, MakeEvent(EventKind::Offered, i, 2000), 0);
    ApplyEvent(view, MakeEvent(EventKind::Started, i, 0), 0);
    ApplyEvent(view, MakeEvent(EventKind::Ended, i, 2000, FileEnd::Delivered),
               2000);
  }
  EndView(view, StopReason::None, 2000);
  // With its duration the first line would be 45 characters, too long at 40 columns; the missing
  // file's line is short enough to be the same at both widths.
  for (const int width : {80, 40}) {
    EXPECT_EQ("file 1/4  a.zip  2000 bytes  complete" +
                  std::string(width == 80 ? " in 0:02, 1000 cps" : ""),
              LastLine(view, 0, width));
    // EndView must leave this reason alone and not turn it into "not sent", though the file was
    // never offered.
    EXPECT_EQ("file 4/4  MISSING.ZIP  not found", LastLine(view, 3, width));
  }
  EXPECT_EQ("4 files, 3 complete, 1 not found, 6000 bytes in 0:02",
            SummaryLine(view, 80));
  EXPECT_EQ("4 files, 3 complete, 1 not found", SummaryLine(view, 40));
}

TEST(DisplayLinesTest, HostileNamesReachNoLineRaw) {
  // Terminal escape sequences, bells, a line end that would forge a second file line, and bytes
  // from 0x7F up. The 0x9B literal is split because its hex escape would otherwise take in the '6'
  // that follows.
  const std::string names[] = {
      "\033[2J\033[31mred",
      "\a\a\a",
      "\x9b"
      "6n",
      "\033]0;pwned\a",
      "a\r\nfile 2/2 b",
      "\x7f\x80\x9f\xa0\xff",
  };
  for (const std::string& name : names) {
    TransferView view = ReceiveView();
    ApplyEvent(view,
               MakeEvent(EventKind::Offered, 0, 10, FileEnd::Failed, name), 0);
    ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
    // The progress line is taken before EndView, while the file is still moving; the last line and
    // the summary need the ended view.
    const std::vector<std::string> lines = {ProgressLine(view, 0, 10, 80),
                                            NoticeLine(name, 80)};
    EndView(view, StopReason::WeCancelled, 20);
    // Only printable ASCII may pass. The two bounds reject high bytes whether char is signed,
    // where they are negative, or unsigned.
    for (const std::string& line :
         {lines[0], lines[1], LastLine(view, 0, 80), SummaryLine(view, 80)})
      for (const char c : line)
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c);
  }
}

TEST(DisplayLinesTest, NoticeLines) {
  EXPECT_EQ("refused ZCOMMAND ?[1m",
            NoticeLine("refused ZCOMMAND \033[1m", 80));
  // Width 9 leaves 8 characters: seven of the text and the '~' that marks the cut.
  EXPECT_EQ("refused~", NoticeLine("refusedZCOMMAND", 9));
  // At width 1 there is no room even for the '~', so the notice is empty.
  EXPECT_EQ("", NoticeLine("refused", 1));
}

}  // namespace
}  // namespace vizave::display
