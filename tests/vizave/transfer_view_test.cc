// transfer_view_test.cc - the display's view of a batch, fed with events.
#include "display/transfer_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vizave::display {
namespace {

TEST(TransferViewTest, SendBatchKeepsEveryListedFile) {
  TransferView view = SendView({"a.zip", "b.txt", "c.bin"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 1000), 0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 10);
  ApplyEvent(view, MakeEvent(EventKind::Ended, 0, 1000, FileEnd::Delivered),
             510);
  ApplyEvent(view, MakeEvent(EventKind::Offered, 1, 50), 520);
  ApplyEvent(view, MakeEvent(EventKind::Ended, 1, 0, FileEnd::Refused), 530);
  EndView(view, StopReason::None, 600);

  ASSERT_EQ(3u, view.Files.size());
  EXPECT_EQ(FileStage::Ended, view.Files[0].Stage);
  EXPECT_EQ(FileEnd::Delivered, view.Files[0].End);
  EXPECT_EQ(1000u, ShownBytes(view.Files[0]));
  EXPECT_EQ(2000u, WholeCps(view.Files[0]));  // 1000 bytes in 0.5 s
  EXPECT_EQ(FileEnd::Refused, view.Files[1].End);
  EXPECT_EQ(50u, view.Files[1].Size);
  // Never offered: still listed, with its name, after the end.
  EXPECT_EQ(FileStage::Listed, view.Files[2].Stage);
  EXPECT_EQ("c.bin", view.Files[2].Name);
  EXPECT_TRUE(view.Ended);
  EXPECT_EQ(kNoFile, view.Current);
}

TEST(TransferViewTest, ReceiveBatchLearnsFilesAsOffered) {
  TransferView view = ReceiveView();
  ApplyEvent(
      view,
      MakeEvent(EventKind::Offered, 0, kUnknownSize, FileEnd::Failed, "up.txt"),
      0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
  ApplyEvent(view, MakeEvent(EventKind::Progress, 0, 4096), 100);
  EXPECT_EQ(0u, view.Current);
  EXPECT_EQ(4096u, ShownBytes(view.Files[0]));  // no size to cap it
  ApplyEvent(view, MakeEvent(EventKind::Ended, 0, 5000, FileEnd::Delivered),
             200);
  ApplyEvent(view, MakeEvent(EventKind::Offered, 1, 77, FileEnd::Failed, "b"),
             300);
  // A file the machine never offered is no file of the view.
  ApplyEvent(view, MakeEvent(EventKind::Offered, 5, 1, FileEnd::Failed, "x"),
             300);
  ApplyEvent(view, MakeEvent(EventKind::Progress, 4, 1), 300);
  ASSERT_EQ(2u, view.Files.size());
  EXPECT_EQ("up.txt", view.Files[0].Name);
  EXPECT_EQ(kUnknownSize, view.Files[0].Size);
  EXPECT_EQ(5000u, ShownBytes(view.Files[0]));
  EXPECT_EQ(77u, view.Files[1].Size);
  EXPECT_EQ(1u, view.Current);
}

TEST(TransferViewTest, AFileEndingWithinOneRedrawHasItsRealRate) {
  // Offered, started and ended at the same millisecond: 200000 bytes
  // count as moved in 1 ms, never as 0 cps.
  TransferView view = SendView({"quick"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 200000), 40);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 40);
  ApplyEvent(view, MakeEvent(EventKind::Ended, 0, 200000, FileEnd::Delivered),
             40);
  EXPECT_EQ(200000000u, WholeCps(view.Files[0]));
  // Within 120 ms: its real rate.
  TransferView other = SendView({"quick"});
  ApplyEvent(other, MakeEvent(EventKind::Started, 0, 0), 0);
  ApplyEvent(other, MakeEvent(EventKind::Ended, 0, 120000, FileEnd::Delivered),
             120);
  EXPECT_EQ(1000000u, WholeCps(other.Files[0]));
}

TEST(TransferViewTest, StreamedBytesCountUpToTheSize) {
  TransferView view = SendView({"big.zip"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 1000000), 0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
  const struct {
    bool Progress;  // an acknowledgement, else bytes on the line
    std::uint64_t Bytes;
    std::uint64_t Shown;
  } rows[] = {
      {false, 300000, 300000},    // on the line, not yet acknowledged
      {true, 100000, 300000},     // the receiver lags behind the line
      {true, 400000, 400000},     // the receiver is ahead of our count
      {false, 350000, 400000},    // resent from an earlier position
      {false, 1500000, 1000000},  // never past the size
  };
  for (const auto& row : rows) {
    if (row.Progress)
      ApplyEvent(view, MakeEvent(EventKind::Progress, 0, row.Bytes), 10);
    else
      NoteStreamed(view, row.Bytes, 10);
    EXPECT_EQ(row.Shown, ShownBytes(view.Files[0])) << row.Bytes;
  }
  // Once ended, only what the receiver confirmed counts.
  ApplyEvent(view, MakeEvent(EventKind::Ended, 0, 600000, FileEnd::Failed), 20);
  EXPECT_EQ(600000u, ShownBytes(view.Files[0]));
  NoteStreamed(view, 900000, 30);
  EXPECT_EQ(600000u, ShownBytes(view.Files[0]));
}

TEST(TransferViewTest, AnEndedFileShowsWhatWasStoredEvenPastTheSize) {
  // A sender that sent more than it announced: capped while it moves,
  // the truth once it is over.
  TransferView view = ReceiveView();
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 1000, FileEnd::Failed, "a"),
             0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
  ApplyEvent(view, MakeEvent(EventKind::Progress, 0, 1200), 10);
  EXPECT_EQ(1000u, ShownBytes(view.Files[0]));
  ApplyEvent(view, MakeEvent(EventKind::Ended, 0, 1200, FileEnd::Delivered),
             20);
  EXPECT_EQ(1200u, ShownBytes(view.Files[0]));
}

TEST(TransferViewTest, StreamedBytesMeanNothingWhileReceiving) {
  TransferView view = ReceiveView();
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 100, FileEnd::Failed, "a"),
             0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
  NoteStreamed(view, 90, 5);
  EXPECT_EQ(0u, ShownBytes(view.Files[0]));
}

TEST(TransferViewTest, ResumeCountsOnlyWhatMoved) {
  TransferView view = SendView({"big.zip"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 1000000), 0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 600000), 1000);
  EXPECT_EQ(600000u, ShownBytes(view.Files[0]));
  EXPECT_EQ(0u, MovedBytes(view.Files[0]));
  EXPECT_EQ(0u, CurrentCps(view, 1000));
  NoteStreamed(view, 700000, 2000);
  EXPECT_EQ(100000u, CurrentCps(view, 2000));  // not 700000 in 1 s
  ApplyEvent(view, MakeEvent(EventKind::Ended, 0, 1000000, FileEnd::Delivered),
             5000);
  EXPECT_EQ(400000u, MovedBytes(view.Files[0]));
  EXPECT_EQ(100000u, WholeCps(view.Files[0]));  // 400000 bytes in 4 s
}

TEST(TransferViewTest, RateLooksBackAFewSecondsOnly) {
  TransferView view = SendView({"big.zip"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 100000000), 0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
  // 10 s at 100000 cps, then a stall.
  for (std::int64_t t = 100; t <= 10000; t += 100)
    NoteStreamed(view, static_cast<std::uint64_t>(t) * 100, t);
  EXPECT_EQ(100000u, CurrentCps(view, 10000));
  EXPECT_EQ(0u, CurrentCps(view, 10000 + kRateWindowMillis));
  // It picks up again at 20000 cps: shown within one window, not averaged
  // with the start.
  const std::uint64_t at = 1000000;
  for (std::int64_t t = 20100; t <= 26000; t += 100)
    NoteStreamed(view, at + static_cast<std::uint64_t>(t - 20000) * 20, t);
  EXPECT_EQ(20000u, CurrentCps(view, 26000));
}

TEST(TransferViewTest, CutShortWithEachReason) {
  const StopReason reasons[] = {
      StopReason::LineDropped, StopReason::CarrierLost,
      StopReason::Idle,        StopReason::PeerCancelled,
      StopReason::WeCancelled, StopReason::ProtocolFailed,
  };
  for (const StopReason reason : reasons) {
    TransferView view = SendView({"a", "b", "c"});
    ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 100), 0);
    ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
    ApplyEvent(view, MakeEvent(EventKind::Progress, 0, 40), 10);
    // The machine ends the file itself (a cancel) or leaves it in flight
    // (the pump stopped it): both end cut short.
    ApplyEvent(view, MakeEvent(EventKind::Offered, 1, 100), 20);
    ApplyEvent(view, MakeEvent(EventKind::Ended, 1, 0, FileEnd::CutShort), 30);
    EndView(view, reason, 40);
    EndView(view, StopReason::None, 50);  // only the first counts
    EXPECT_EQ(reason, view.Reason);
    EXPECT_EQ(40, view.EndMillis);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(FileStage::Ended, view.Files[i].Stage) << i;
      EXPECT_EQ(FileEnd::CutShort, view.Files[i].End) << i;
    }
    EXPECT_EQ(40u, ShownBytes(view.Files[0]));
    EXPECT_EQ(FileStage::Listed, view.Files[2].Stage);
    // Nothing changes after the end.
    ApplyEvent(view, MakeEvent(EventKind::Started, 2, 0), 60);
    EXPECT_EQ(FileStage::Listed, view.Files[2].Stage);
  }
}

TEST(TransferViewTest, EndedFilesStayEnded) {
  TransferView view = SendView({"a"});
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
  ApplyEvent(view, MakeEvent(EventKind::Ended, 0, 10, FileEnd::Delivered), 1);
  for (const EventKind kind : {EventKind::Offered, EventKind::Started,
                               EventKind::Progress, EventKind::Ended})
    ApplyEvent(view, MakeEvent(kind, 0, 5, FileEnd::Failed), 2);
  EXPECT_EQ(FileEnd::Delivered, view.Files[0].End);
  EXPECT_EQ(10u, ShownBytes(view.Files[0]));
}

TEST(TransferViewTest, HostileNamesAreKeptCut) {
  TransferView view = ReceiveView();
  ApplyEvent(view,
             MakeEvent(EventKind::Offered, 0, 1, FileEnd::Failed,
                       std::string(100000, 'n')),
             0);
  EXPECT_EQ(kKeptNameBytes, view.Files[0].Name.size());
}

}  // namespace
}  // namespace vizave::display
