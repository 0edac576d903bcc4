// ymodem_send_test.cc - the YMODEM sender against scripted receivers, byte
// for byte: batches of odd sizes, resends, timeouts, checksum and
// YMODEM-G receivers, cancels both ways and failing sources.
#include "protocol/ymodem_send.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_rig.h"
#include "ymodem_peers.h"

namespace vizave {
namespace {

using test::MemorySource;
using test::U8;
using ymodem_test::Byte;

const std::string kC = "C";
const std::string kG = "G";
const std::string kAckS = Byte(kAck);
const std::string kNakS = Byte(kNak);
const std::string kEotS = Byte(kEot);
const std::string kCanS = Byte(kCan);

// Events as short text: O0=1300 S0 P0=1024 E0:D=1300 (D, R, F, C for the
// ends).
std::string Text(const std::vector<FileEvent>& events) {
  std::string out;
  for (const FileEvent& e : events) {
    if (!out.empty()) out += ' ';
    const std::string index = std::to_string(e.Index);
    switch (e.Kind) {
      case EventKind::Offered:
        out += "O" + index + "=" + std::to_string(e.Bytes);
        break;
      case EventKind::Started:
        out += "S" + index;
        break;
      case EventKind::Progress:
        out += "P" + index + "=" + std::to_string(e.Bytes);
        break;
      case EventKind::Ended:
        out += "E" + index + ":" + "DRFC"[static_cast<int>(e.End)] + "=" +
               std::to_string(e.Bytes);
        break;
    }
  }
  return out;
}

struct Rig : test::MachineRig<YmodemSender> {
  MemorySource Source;
  std::vector<OutgoingFile> Files;

  explicit Rig(const std::vector<std::string>& contents)
      : Files(test::OutgoingFiles(contents, "file", ".bin", 1700000000,
                                  0100644)) {
    Now = 1000;
    Source.Contents = contents;
    Source.MostPerRead = 300;
  }
  void Begin() {
    Source.Files = Files;
    InitYmodemSender(Machine, &Source);
    Start(Machine, Now);
  }
  std::string Header(std::size_t i,
                     YmodemCheck check = YmodemCheck::Crc16) const {
    std::string data;
    EncodeYmodemHeader(Files[i], data);
    std::string out;
    AppendYmodemBlock(out, 0, U8(data), data.size(), data.size(), 0, check);
    return out;
  }
  // Data block `n` (from 1) of file `i`, framed as the sender must.
  std::string Block(std::size_t i, std::size_t n,
                    YmodemCheck check = YmodemCheck::Crc16) const {
    const std::string& file = Source.Contents[i];
    const std::size_t offset = (n - 1) * 1024;
    const std::size_t left = file.size() - offset;
    return ymodem_test::DataBlock(static_cast<std::uint8_t>(n),
                                  file.substr(offset, 1024),
                                  left > 128 ? 1024 : 128, check);
  }
};

const std::string kEndBlock =
    std::string("\x01\x00\xFF", 3) + std::string(130, '\0');

TEST(YmodemSendTest, BatchOfOddSizes) {
  // Each file's block sizes as they must go out: 1024 while more than
  // 128 are left, a last 128 when the rest fits in it.
  struct Case {
    std::size_t Size;
    std::vector<std::size_t> Blocks;
  } cases[] = {
      {0, {}},
      {1, {128}},
      {127, {128}},
      {128, {128}},
      {129, {1024}},
      {1024, {1024}},
      {1025, {1024, 128}},
      {1152, {1024, 128}},
      {1153, {1024, 1024}},
      {2048, {1024, 1024}},
  };
  std::vector<std::string> contents;
  for (const Case& c : cases)
    contents.push_back(ymodem_test::Content(c.Size, 7));
  Rig rig(contents);
  rig.Begin();
  std::string expected;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    rig.Now += 100;
    ASSERT_EQ(rig.Header(i), rig.In(kC));
    ASSERT_EQ("", rig.In(kAckS));
    std::size_t offset = 0;
    std::string got = rig.In(kC);
    for (std::size_t n = 1; n <= cases[i].Blocks.size(); ++n) {
      ASSERT_EQ(3 + cases[i].Blocks[n - 1] + 2, got.size());
      ASSERT_EQ(rig.Block(i, n), got);
      offset += cases[i].Blocks[n - 1];
      EXPECT_EQ(std::min(offset, cases[i].Size), rig.Machine.Io.FileOffset);
      rig.Now += 10;
      got = rig.In(kAckS);
    }
    ASSERT_EQ(kEotS, got);
    // Half the files see the receiver's NAK of the first EOT.
    if (i % 2 == 0) {
      ASSERT_EQ(kEotS, rig.In(kNakS));
    }
    ASSERT_EQ("", rig.In(kAckS));
    expected += (i ? " O" : "O") + std::to_string(i) + "=" +
                std::to_string(cases[i].Size) + " S" + std::to_string(i);
    std::size_t confirmed = 0;
    for (const std::size_t block : cases[i].Blocks) {
      confirmed = std::min(confirmed + block, cases[i].Size);
      expected += " P" + std::to_string(i) + "=" + std::to_string(confirmed);
    }
    expected +=
        " E" + std::to_string(i) + ":D=" + std::to_string(cases[i].Size);
  }
  EXPECT_EQ(kEndBlock, rig.In(kC));
  EXPECT_EQ(SessionEnd::Running, rig.Machine.Io.End);
  EXPECT_EQ("", rig.In(kAckS));
  EXPECT_EQ(SessionEnd::Complete, rig.Machine.Io.End);
  EXPECT_EQ(expected, Text(rig.Machine.Io.Events));
  EXPECT_EQ(static_cast<int>(std::size(cases)), rig.Source.Closes);
  EXPECT_EQ(kNever, Deadline(rig.Machine));
}

TEST(YmodemSendTest, EmptyListEndsAtOnce) {
  Rig rig({});
  rig.Begin();
  EXPECT_EQ(kEndBlock, rig.In(kC));
  EXPECT_EQ("", rig.In(kAckS));
  EXPECT_EQ(SessionEnd::Complete, rig.Machine.Io.End);
}

// Sets the rig to wait for the ACK of file 0's block 1.
void ToFirstBlock(Rig& rig) {
  rig.Begin();
  rig.In(kC);
  rig.In(kAckS);
  ASSERT_EQ(rig.Block(0, 1), rig.In(kC));
}

TEST(YmodemSendTest, NakResendsWithoutMovingOn) {
  Rig rig({std::string(3000, 'a')});
  ToFirstBlock(rig);
  const std::int64_t advanced = rig.Machine.Io.AdvancedAt;
  rig.Now += 500;
  EXPECT_EQ(rig.Block(0, 1), rig.In(kNakS));
  // A burst of NAKs while the copy waits in Out sends one copy.
  Input(rig.Machine, U8(kNakS + kNakS + kNakS), 3, rig.Now);
  EXPECT_EQ(rig.Block(0, 1), rig.Take());
  // Noise and a 'C' (a request that crossed our block) send nothing.
  EXPECT_EQ("", rig.In("xC\x7F"));
  EXPECT_EQ(advanced, rig.Machine.Io.AdvancedAt);
  EXPECT_EQ(rig.Block(0, 2), rig.In(kAckS));
  EXPECT_EQ(rig.Now, rig.Machine.Io.AdvancedAt);
}

TEST(YmodemSendTest, NakStormGivesUpAfterTenCopies) {
  Rig rig({std::string(3000, 'a')});
  ToFirstBlock(rig);
  for (int copy = 2; copy <= kYmodemSendTries; ++copy) {
    ASSERT_EQ(rig.Block(0, 1), rig.In(kNakS)) << copy;
  }
  std::string cancel;
  AppendYmodemCancel(cancel);
  EXPECT_EQ(cancel, rig.In(kNakS));
  EXPECT_EQ(SessionEnd::Failed, rig.Machine.Io.End);
  EXPECT_EQ("O0=3000 S0 E0:F=0", Text(rig.Machine.Io.Events));
  EXPECT_EQ(1, rig.Source.Closes);
  EXPECT_EQ("", rig.In(kAckS));  // nothing after the end
}

TEST(YmodemSendTest, SilentReceiverTimesOut) {
  Rig rig({std::string(3000, 'a')});
  ToFirstBlock(rig);
  std::int64_t at = rig.Now;
  EXPECT_EQ(at + kYmodemAnswerMillis, Deadline(rig.Machine));
  EXPECT_EQ("", rig.TickAt(at + kYmodemAnswerMillis - 1));
  for (int copy = 2; copy <= kYmodemSendTries; ++copy) {
    at += kYmodemAnswerMillis;
    ASSERT_EQ(rig.Block(0, 1), rig.TickAt(at)) << copy;
  }
  std::string cancel;
  AppendYmodemCancel(cancel);
  EXPECT_EQ(cancel, rig.TickAt(at + kYmodemAnswerMillis));
  EXPECT_EQ(SessionEnd::Failed, rig.Machine.Io.End);
}

TEST(YmodemSendTest, TimerWaitsWhileOurBytesAreUnsent) {
  Rig rig({std::string(3000, 'a')});
  rig.Begin();
  rig.In(kC);
  rig.In(kAckS);
  Input(rig.Machine, U8(kC), 1, rig.Now);  // block 1 stays in Out
  Tick(rig.Machine, rig.Now + kYmodemAnswerMillis);
  EXPECT_EQ(rig.Block(0, 1), rig.Machine.Io.Out);
  EXPECT_EQ(rig.Now + 2 * kYmodemAnswerMillis, Deadline(rig.Machine));
}

TEST(YmodemSendTest, NoRequestEndsTheSession) {
  Rig rig({"abc"});
  rig.Begin();
  EXPECT_EQ("", rig.In("xyz"));  // noise is not a request
  EXPECT_EQ("", rig.TickAt(1000 + kYmodemRequestMillis - 1));
  std::string cancel;
  AppendYmodemCancel(cancel);
  EXPECT_EQ(cancel, rig.TickAt(1000 + kYmodemRequestMillis));
  EXPECT_EQ(SessionEnd::Failed, rig.Machine.Io.End);
  EXPECT_EQ("", Text(rig.Machine.Io.Events));
}

TEST(YmodemSendTest, ChecksumReceiver) {
  Rig rig({std::string(200, 'q')});
  rig.Begin();
  const std::string header = rig.Header(0, YmodemCheck::Checksum);
  ASSERT_EQ(132u, header.size());
  EXPECT_EQ(header, rig.In(kNakS));
  EXPECT_EQ("", rig.In(kAckS));
  EXPECT_EQ("", rig.In(kC));  // a checksum session asks with NAK only
  EXPECT_EQ(rig.Block(0, 1, YmodemCheck::Checksum), rig.In(kNakS));
  EXPECT_EQ(rig.Block(0, 1, YmodemCheck::Checksum), rig.In(kNakS));
  EXPECT_EQ(kEotS, rig.In(kAckS));
  EXPECT_EQ(kEotS, rig.In(kNakS));
  EXPECT_EQ("", rig.In(kAckS));
  std::string end;
  AppendYmodemBlock(end, 0, nullptr, 0, 128, 0, YmodemCheck::Checksum);
  EXPECT_EQ(end, rig.In(kNakS));
  EXPECT_EQ("", rig.In(kAckS));
  EXPECT_EQ(SessionEnd::Complete, rig.Machine.Io.End);
  EXPECT_EQ("O0=200 S0 P0=200 E0:D=200", Text(rig.Machine.Io.Events));
}

TEST(YmodemSendTest, StreamingReceiver) {
  Rig rig({ymodem_test::Content(5000, 3), "", "xyz"});
  rig.Begin();
  EXPECT_EQ(rig.Header(0), rig.In(kG));
  EXPECT_EQ("", rig.In(kG));  // 'G' takes block 0 and starts the data
  EXPECT_EQ(0u, rig.Machine.Io.FileOffset);
  // At least one block per call, never more than room + one block.
  EXPECT_EQ(rig.Block(0, 1), rig.Stream(1));
  EXPECT_EQ(rig.Block(0, 2) + rig.Block(0, 3), rig.Stream(1030));
  EXPECT_EQ(3072u, rig.Machine.Io.FileOffset);
  EXPECT_EQ(rig.Block(0, 4) + rig.Block(0, 5) + kEotS, rig.Stream(100000));
  EXPECT_EQ(5000u, rig.Machine.Io.FileOffset);
  EXPECT_EQ("", rig.Stream(100000));
  EXPECT_EQ("", rig.In(kAckS));
  // A receiver that ACKs block 0 before its 'G' is taken as well.
  EXPECT_EQ(rig.Header(1), rig.In(kG));
  EXPECT_EQ("", rig.In(kAckS + kG));
  EXPECT_EQ(kEotS, rig.Stream(4096));
  EXPECT_EQ("", rig.In(kAckS));
  EXPECT_EQ(rig.Header(2), rig.In(kG));
  EXPECT_EQ("", rig.In(kG));
  EXPECT_EQ(rig.Block(2, 1) + kEotS, rig.Stream(4096));
  // The lost ACK of the EOT: it goes again after the timeout.
  EXPECT_EQ(kEotS, rig.TickAt(rig.Now + kYmodemAnswerMillis));
  EXPECT_EQ("", rig.In(kAckS));
  // YMODEM-G's closing block is not answered.
  EXPECT_EQ(kEndBlock, rig.In(kG));
  EXPECT_EQ(SessionEnd::Complete, rig.Machine.Io.End);
  EXPECT_EQ("O0=5000 S0 E0:D=5000 O1=0 S1 E1:D=0 O2=3 S2 E2:D=3",
            Text(rig.Machine.Io.Events));
}

TEST(YmodemSendTest, Cancels) {
  std::string cancel;
  AppendYmodemCancel(cancel);
  struct Case {
    const char* What;
    std::string Peer;  // what the receiver sends after block 2 is out
    bool Ours;
    SessionEnd End;
    const char* Events;
  } cases[] = {
      {"our cancel", "", true, SessionEnd::WeCancelled,
       "O0=3000 S0 P0=1024 E0:C=1024"},
      {"the receiver's", kCanS + kCanS, false, SessionEnd::PeerCancelled,
       "O0=3000 S0 P0=1024 E0:C=1024"},
      {"a lone CAN is noise", kCanS + "x" + kCanS + kAckS, false,
       SessionEnd::Running, "O0=3000 S0 P0=1024 P0=2048"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Rig rig({std::string(3000, 'a')});
    ToFirstBlock(rig);
    rig.In(kAckS);
    rig.In(c.Peer);
    if (c.Ours) {
      Cancel(rig.Machine, rig.Now);
      EXPECT_EQ(cancel, rig.Take());
    }
    EXPECT_EQ(c.End, rig.Machine.Io.End);
    EXPECT_EQ(c.Events, Text(rig.Machine.Io.Events));
    EXPECT_EQ(c.End == SessionEnd::Running ? 0 : 1, rig.Source.Closes);
    if (c.End != SessionEnd::Running) {
      Cancel(rig.Machine, rig.Now);  // once over, a cancel does nothing
      EXPECT_EQ("", rig.Take());
      EXPECT_EQ(c.End, rig.Machine.Io.End);
    }
  }
}

TEST(YmodemSendTest, CancelKeepsTheBlockOnItsWayWhole) {
  // Bytes still in Out go first, so the receiver sees a whole block and
  // then the cancel between blocks, where it looks for it.
  Rig rig({std::string(3000, 'a')});
  ToFirstBlock(rig);
  Input(rig.Machine, U8(kAckS), 1, rig.Now);
  Cancel(rig.Machine, rig.Now);
  std::string cancel;
  AppendYmodemCancel(cancel);
  EXPECT_EQ(rig.Block(0, 2) + cancel, rig.Take());
  EXPECT_EQ(SessionEnd::WeCancelled, rig.Machine.Io.End);
}

TEST(YmodemSendTest, FilesThatCannotBeSentAreSkipped) {
  Rig rig({"one", "two", "three", "four"});
  rig.Files[2].Name = "";
  rig.Source.FailOpen = {1};
  rig.Begin();
  rig.In(kC);
  rig.In(kAckS);
  rig.In(kC);
  rig.In(kAckS);
  rig.In(kAckS);
  // Files 1 and 2 fail on the same request that sends block 0 of file 3.
  EXPECT_EQ(rig.Header(3), rig.In(kC));
  EXPECT_EQ("O0=3 S0 P0=3 E0:D=3 E1:F=0 E2:F=0 O3=4",
            Text(rig.Machine.Io.Events));
  EXPECT_EQ(2u, rig.Machine.Io.Notices.size());
}

TEST(YmodemSendTest, SourceFailingMidFileCancels) {
  struct Case {
    const char* What;
    std::uint64_t FailReadAt;
    std::uint64_t Announced;  // more than the content holds when set
  } cases[] = {
      {"read error", 1024, 0},
      {"file shorter than announced", kUnknownSize, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Rig rig({std::string(3000, 'a')});
    rig.Source.FailReadAt = c.FailReadAt;
    if (c.Announced != 0) rig.Files[0].Bytes = c.Announced;
    rig.Begin();
    rig.In(kC);
    rig.In(kAckS);
    rig.In(kC);
    std::string out = rig.In(kAckS);
    if (c.Announced != 0) out = rig.In(kAckS) + rig.In(kAckS);
    std::string cancel;
    AppendYmodemCancel(cancel);
    ASSERT_GE(out.size(), cancel.size());
    EXPECT_EQ(cancel, out.substr(out.size() - cancel.size()));
    EXPECT_EQ(SessionEnd::Failed, rig.Machine.Io.End);
    EXPECT_EQ(FileEnd::Failed, rig.Machine.Io.Events.back().End);
    EXPECT_EQ(1, rig.Source.Closes);
  }
}

TEST(YmodemSendTest, BlockNumbersWrap) {
  Rig rig({std::string(std::size_t{257} * 1024, 'w')});
  ToFirstBlock(rig);
  std::string out;
  for (int n = 2; n <= 256; ++n) out = rig.In(kAckS);
  EXPECT_EQ(std::string("\x02\x00\xFF", 3), out.substr(0, 3));  // block 256
  out = rig.In(kAckS);
  EXPECT_EQ(std::string("\x02\x01\xFE", 3), out.substr(0, 3));  // block 257
  EXPECT_EQ(257u * 1024, rig.Machine.Io.FileOffset);
}

TEST(YmodemSendTest, UnansweredEndOfBatchIsGivenUpSoon) {
  // Every file is confirmed by the ACK of its EOT: a receiver that then
  // falls silent, never ACKs the closing block or NAKs it does not hold
  // the node. The closing block goes at most kYmodemEndTries times,
  // kYmodemEndMillis apart, and the batch ends Complete.
  struct Case {
    const char* What;
    bool Requested;      // the receiver asks for the closing block
    std::string Answer;  // its answer to each copy ("": silence)
  } cases[] = {
      {"silent after the last EOT's ACK", false, ""},
      {"the closing block never ACKed", true, ""},
      {"the closing block NAKed", true, kNakS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Rig rig({"abc"});
    rig.Begin();
    rig.In(kC);
    rig.In(kAckS);
    rig.In(kC);
    ASSERT_EQ(kEotS, rig.In(kAckS));
    EXPECT_EQ("", rig.In(kAckS));
    EXPECT_EQ(rig.Now + kYmodemEndMillis, Deadline(rig.Machine));
    std::string copy =
        c.Requested ? rig.In(kC) : rig.TickAt(rig.Now + kYmodemEndMillis);
    int copies = 0;
    while (copy == kEndBlock && copies < 10) {
      ++copies;
      copy = c.Answer.empty() ? rig.TickAt(Deadline(rig.Machine))
                              : rig.In(c.Answer);
    }
    EXPECT_EQ(kYmodemEndTries, copies);
    EXPECT_EQ("", copy);
    EXPECT_EQ(SessionEnd::Complete, rig.Machine.Io.End);
    EXPECT_EQ(GiveUpReason::None, rig.Machine.Io.Reason);
    EXPECT_EQ("O0=3 S0 P0=3 E0:D=3", Text(rig.Machine.Io.Events));
    EXPECT_LE(rig.Now - 1000, (kYmodemEndTries + 1) * kYmodemEndMillis);
  }
}

TEST(YmodemSendTest, OnlyConfirmedDataMovesTheTransferOn) {
  // Requests and the ACK of block 0 are not progress; 1 KiB confirmed is,
  // and so is the rest of a shorter file.
  Rig rig({std::string(1500, 'a'), std::string(10, 'b')});
  rig.Begin();
  const std::int64_t started = rig.Now;
  rig.Now += 100;
  rig.In(kC);
  rig.In(kAckS);
  rig.In(kC);
  EXPECT_EQ(started, rig.Machine.Io.AdvancedAt);
  rig.Now += 100;
  rig.In(kAckS);  // 1024 bytes
  EXPECT_EQ(rig.Now, rig.Machine.Io.AdvancedAt);
  rig.Now += 100;
  rig.In(kAckS);  // 476 bytes, then the EOT's ACK
  const std::int64_t block = rig.Now;
  EXPECT_EQ(block - 100, rig.Machine.Io.AdvancedAt);
  rig.Now += 100;
  rig.In(kAckS);
  EXPECT_EQ(rig.Now, rig.Machine.Io.AdvancedAt);
}

}  // namespace
}  // namespace vizave
