// lrzsz_progress_test.cc - following sz and rz messages file by file.
//
// The transcripts are the shapes lrzsz 0.12.21 prints with -vv.
#include "lrzsz_progress.h"

#include <gtest/gtest.h>

#include <string>

namespace vizave {
namespace {

ProgressTracker Follow(bool receiving, const std::string& text,
                       std::size_t chunk = 7) {
  ProgressTracker tracker;
  tracker.Receiving = receiving;
  std::int64_t now = 0;
  for (std::size_t at = 0; at < text.size(); at += chunk) {
    now += 10;
    FeedProgress(tracker, text.data() + at, std::min(chunk, text.size() - at),
                 now);
  }
  EndProgress(tracker, now);
  return tracker;
}

std::string States(const ProgressTracker& tracker) {
  std::string states;
  for (const FileProgress& file : tracker.Files) {
    static const char kLetters[] = {'s', 'D', 'k', 'f'};
    states += kLetters[static_cast<int>(file.State)];
    states += "(" + file.Name + ")";
  }
  return states;
}

TEST(LrzszProgressTest, Sender) {
  struct Row {
    std::string Text;
    std::string States;
  } rows[] = {
      {"Sending: a\n\rBytes Sent:      0/      3   BPS:0        ETA 00:00  "
       "\rBytes Sent:      3   BPS:4894     \nSending: b\n\rBytes Sent:   "
       "1024/ 300000   BPS:1768932  ETA 00:00  ",
       "D(a)s(b)"},
      {"Sending: small\nsz: skipped: s/small\nSending: big\n\rBytes "
       "Sent:1000000   BPS:64885121\n\r\nTransfer incomplete\n",
       "k(small)D(big)"},
      {"sz: cannot open /x: No such file or directory\nSending: y\n",
       "f(/x: No such file or directory)s(y)"},
      // YMODEM closes the batch with an empty name
      {"Sending: a b\nYmodem sectors/kbytes sent:   1/ 0k\rBytes Sent:    128"
       "   BPS:64    \nSending: \nTransfer complete\n",
       "D(a b)"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.States, States(Follow(false, row.Text))) << row.Text;
    EXPECT_EQ(row.States, States(Follow(false, row.Text, 1))) << row.Text;
  }
}

TEST(LrzszProgressTest, Receiver) {
  struct Row {
    std::string Text;
    std::string States;
  } rows[] = {
      {"rz waiting to receive.\r     \rReceiving: big\n\rBytes received:    "
       "1024/ 300000   BPS:2156108 ETA 00:00  \rBytes received:  300000/ "
       "300000   BPS:42498351      \r\n\r   \rReceiving: huge\n\rBytes "
       "received:   8192/20000000   BPS:1 ETA 00:00  \r\nrz: huge removed.\r\n",
       "D(big)s(huge)"},
      {"file exists, skipped: small\nSkipped\r   \rReceiving: b\n",
       "k(small)s(b)"},
      {"Receiving: a\nSkipped\n", "k(a)"},
      {"Receiving: a\nrz: cannot open a: Permission denied\n", "f(a)"},
      // a name holding a line end: the tracker sees its first line only
      {"Receiving: n\nl\n\rBytes received:       2/      2   BPS:1   \r\n",
       "D(n)"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.States, States(Follow(true, row.Text))) << row.Text;
  }
}

TEST(LrzszProgressTest, TimesAndBytes) {
  ProgressTracker tracker;
  tracker.Receiving = true;
  std::string start = "Receiving: a\n";
  std::string done = "\rBytes received:     300/    300   BPS:1    \r\n";
  FeedProgress(tracker, start.data(), start.size(), 100);
  FeedProgress(tracker, done.data(), done.size(), 250);
  ASSERT_EQ(1u, tracker.Files.size());
  EXPECT_EQ(100, tracker.Files[0].StartNanos);
  EXPECT_EQ(250, tracker.Files[0].EndNanos);
  EXPECT_EQ(300u, tracker.Files[0].DoneBytes);
}

// The relay takes sz getting further as a sign of life; a block sent
// again (the same count) or a count that went back is not.
TEST(LrzszProgressTest, SenderAdvance) {
  ProgressTracker tracker;
  FeedProgress(tracker, "Sending: a\n", 11, 100);
  EXPECT_EQ(100, tracker.LastAdvanceNanos);
  const struct {
    const char* Line;
    std::int64_t At;
    std::int64_t Expected;
  } rows[] = {
      {"Bytes Sent:   1024/   4096   BPS:1\r", 200, 200},
      {"Bytes Sent:   1024/   4096   BPS:1\r", 300, 200},
      {"Bytes Sent:      0/   4096   BPS:1\r", 400, 200},
      {"Bytes Sent:   2048/   4096   BPS:1\r", 500, 500},
      {"Retry 1\r", 600, 500},
  };
  for (const auto& row : rows) {
    FeedProgress(tracker, row.Line, std::string(row.Line).size(), row.At);
    EXPECT_EQ(row.Expected, tracker.LastAdvanceNanos) << row.Line;
  }
}

// After a reposition: no closing line, the skip glued to a progress line.
TEST(LrzszProgressTest, SkipAfterARepositionAndTheSessionsEnd) {
  ProgressTracker tracker = Follow(
      false,
      "Sending: a\n\rBytes Sent:  74496/2000000   BPS:259262   ETA 00:07  "
      "sz: skipped: /x/a\nSending: b\n\rBytes Sent: 2/ 3   BPS:1 ETA 00:00  "
      "sz: skipped: /x/b\n\r\nTransfer complete\n");
  EXPECT_EQ("k(a)k(b)", States(tracker));
  EXPECT_TRUE(tracker.SessionComplete);
  EXPECT_FALSE(
      Follow(false, "Sending: a\nTransfer incomplete\n").SessionComplete);
}

// Where a name and its completion began in the stream: a completion that
// lies inside a name (after a line end the name holds) is told apart by
// receive.cc, and the last completion before the next file is the one kept.
TEST(LrzszProgressTest, OffsetsOfNameAndCompletion) {
  const std::string name = "x\nBytes received: 4096";
  const std::string text = "rz waiting\rReceiving: " + name +
                           "\n\rBytes received:    4096/   8192   BPS:1 ETA "
                           "00:00  ";
  ProgressTracker tracker = Follow(true, text);
  ASSERT_EQ(1u, tracker.Files.size());
  const FileProgress& file = tracker.Files[0];
  EXPECT_EQ(text.find("Receiving: ") + 11, file.NameAt);
  EXPECT_EQ(FileState::Done, file.State);
  EXPECT_EQ(4096u, file.DoneBytes);
  EXPECT_LT(file.DoneAt, file.NameAt + name.size());

  tracker = Follow(true, "Receiving: " + name +
                             "\n\rBytes received:    8192/   8192   BPS:1   "
                             "\r\n");
  ASSERT_EQ(1u, tracker.Files.size());
  EXPECT_EQ(8192u, tracker.Files[0].DoneBytes);
  EXPECT_GE(tracker.Files[0].DoneAt, tracker.Files[0].NameAt + name.size());
}

// The latest "n/total" of a file in flight, for the console display; a
// progress line with no file in flight counts for nothing.
TEST(LrzszProgressTest, ProgressCounts) {
  struct Row {
    bool Receiving;
    const char* Text;
    std::uint64_t Seen, Total;
  };
  const Row rows[] = {
      {false,
       "Sending: a\n\rBytes Sent:   8192/ 200000   BPS:4096     ETA 00:47  ",
       8192, 200000},
      {false,
       "Sending: a\n\rBytes Sent:   1024/   4096   BPS:1   ETA 00:03  "
       "\rBytes Sent:   3072/   4096   BPS:1   ETA 00:01  \r",
       3072, 4096},
      {true,
       "Receiving: b\n\rBytes received:    1024/ 300000   BPS:2156 ETA 02:18 "
       " ",
       1024, 300000},
      {true, "\rBytes received:    1024/ 300000   BPS:2156 ETA 02:18  ", 0, 0},
      {false, "Sending: c\n", 0, 0},
  };
  for (const Row& row : rows) {
    const ProgressTracker tracker = Follow(row.Receiving, row.Text, 5);
    const FileProgress none;
    const FileProgress& file = tracker.Files.empty() ? none : tracker.Files[0];
    EXPECT_EQ(row.Seen, file.SeenBytes) << row.Text;
    EXPECT_EQ(row.Total, file.TotalBytes) << row.Text;
    EXPECT_EQ(FileState::Started, file.State) << row.Text;
  }
}

}  // namespace
}  // namespace vizave
