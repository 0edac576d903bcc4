// zmodem_send_test.cc - the ZMODEM sender against a scripted receiver: the
// test writes the receiver's headers and reads the sender's frames back.
#include "protocol/zmodem_send.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "machine_rig.h"
#include "protocol/crc.h"
#include "zmodem_peers.h"

namespace vizave {
namespace {

using ztest::Frame;

constexpr std::uint8_t kFullDuplex = kCanFdx | kCanOvio | kCanFc32;

struct Session : test::MachineRig<ZmodemSender> {
  test::MemorySource Source;
  ztest::FrameReader Peer;

  explicit Session(std::vector<std::string> contents,
                   std::size_t maxBlock = 8192) {
    Now = 1000;
    std::vector<OutgoingFile> files =
        test::OutgoingFiles(contents, "file", ".bin", 0x5F5E100, 0100644);
    Source.Contents = std::move(contents);
    Source.Files = std::move(files);
    InitZmodemSender(Machine, &Source, maxBlock);
  }
  // What the sender wrote since the last call, as frames.
  std::vector<Frame> Frames() { return Peer.Read(Take()); }
  // Starts and answers ZRQINIT with ZRINIT(flags, buffer).
  std::vector<Frame> Open(std::uint8_t flags = kFullDuplex,
                          std::uint16_t buffer = 0) {
    Start(Machine, Now);
    EXPECT_EQ(0u, Machine.Io.Out.rfind("rz\r", 0));
    const std::vector<Frame> hello = Frames();
    EXPECT_EQ(1u, hello.size());
    EXPECT_EQ(kZRqInit, hello.at(0).Header.Type);
    Feed(ztest::HexFlags(kZRInit, flags, 0, std::uint8_t(buffer >> 8),
                         std::uint8_t(buffer)));
    return Frames();
  }
  // Produces until the sender stops; the data subpackets' bytes joined.
  std::string Stream(std::vector<Frame>* frames = nullptr,
                     std::size_t room = 1 << 20) {
    std::string data;
    for (int i = 0; i < 1000; ++i) {
      Produce(Machine, room, Now);
      if (Machine.Io.Out.empty()) break;
      for (const Frame& frame : Frames()) {
        if (!frame.IsHeader) data += frame.Data;
        if (frames != nullptr) frames->push_back(frame);
      }
    }
    return data;
  }
};

template <std::size_t N>
std::string Lit(const char (&text)[N]) {
  return std::string(text, N - 1);
}

std::string InfoOf(const std::vector<Frame>& frames) {
  return frames.size() >= 2 ? frames[1].Data : std::string();
}

TEST(ZmodemSendTest, NormalBatch) {
  const std::string big = test::Pattern(20000);
  Session s({big, ""});
  std::vector<Frame> offer = s.Open();
  ASSERT_EQ(2u, offer.size());
  EXPECT_EQ(kZFile, offer[0].Header.Type);
  EXPECT_EQ(ZmodemFormat::Bin32, offer[0].Header.Format);
  EXPECT_EQ(kZCBin, ZF0(offer[0].Header));
  EXPECT_EQ(Lit("file0.bin\0"
                "20000 575360400 100644 0 2 20000\0"),
            InfoOf(offer));
  EXPECT_EQ(kZCrcW, offer[1].End);

  s.Feed(ztest::Hex(kZRPos, 0));
  std::vector<Frame> frames;
  EXPECT_EQ(big, s.Stream(&frames));
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(kZData, frames[0].Header.Type);
  EXPECT_EQ(0u, ZPosition(frames[0].Header));
  EXPECT_EQ(kZCrcE, frames[frames.size() - 2].End);
  EXPECT_EQ(kZEof, frames.back().Header.Type);
  EXPECT_EQ(20000u, ZPosition(frames.back().Header));
  EXPECT_EQ(20000u, s.Machine.Io.FileOffset);
  EXPECT_TRUE(test::EventsOf(s.Machine.Io, EventKind::Ended).empty());

  s.Feed(ztest::HexFlags(kZRInit, kFullDuplex));
  offer = s.Frames();  // the empty file: offered, then an empty frame, ZEOF
  EXPECT_EQ(Lit("file1.bin\0"
                "0 575360400 100644 0 1 0\0"),
            InfoOf(offer));
  s.Feed(ztest::Hex(kZRPos, 0));
  frames = s.Frames();
  ASSERT_EQ(3u, frames.size());
  EXPECT_EQ(kZData, frames[0].Header.Type);
  EXPECT_EQ(kZCrcE, frames[1].End);
  EXPECT_EQ(0u, frames[1].Data.size());
  EXPECT_EQ(kZEof, frames[2].Header.Type);
  s.Feed(ztest::HexFlags(kZRInit, kFullDuplex));
  frames = s.Frames();
  ASSERT_EQ(1u, frames.size());
  EXPECT_EQ(kZFin, frames[0].Header.Type);
  s.Feed(ztest::Hex(kZFin));
  EXPECT_EQ("OO", s.Machine.Io.Out);
  EXPECT_EQ(SessionEnd::Complete, s.Machine.Io.End);

  const auto ended = test::EventsOf(s.Machine.Io, EventKind::Ended);
  ASSERT_EQ(2u, ended.size());
  EXPECT_EQ(FileEnd::Delivered, ended[0].End);
  EXPECT_EQ(20000u, ended[0].Bytes);
  EXPECT_EQ(FileEnd::Delivered, ended[1].End);
  EXPECT_EQ(1u, ended[1].Index);
  EXPECT_EQ(2, s.Source.Closes);
  EXPECT_EQ(kNever, Deadline(s.Machine));
}

TEST(ZmodemSendTest, SixteenBitFramesWithoutCanFc32) {
  const std::string data = test::Pattern(10000);
  Session s({data});
  const std::vector<Frame> offer = s.Open(kCanFdx | kCanOvio);
  ASSERT_EQ(2u, offer.size());
  EXPECT_EQ(ZmodemFormat::Bin16, offer[0].Header.Format);
  s.Feed(ztest::Hex(kZRPos, 0));
  std::vector<Frame> frames;
  EXPECT_EQ(data, s.Stream(&frames));
  EXPECT_EQ(ZmodemFormat::Bin16, frames[0].Header.Format);
  EXPECT_EQ(ZmodemFormat::Bin16, frames.back().Header.Format);
  EXPECT_FALSE(s.Peer.Reader.Crc32Data);
}

TEST(ZmodemSendTest, ReceiverAnswersToTheOffer) {
  // What the receiver says to ZFILE, and what becomes of the file.
  struct Case {
    const char* What;
    std::string Answer;
    FileEnd End;
    std::uint8_t Next;  // the sender's next header
  };
  const Case cases[] = {
      {"skip", ztest::Hex(kZSkip), FileEnd::Refused, kZFile},
      {"skip with parity",
       [] {
         std::string b = ztest::Hex(kZSkip);
         for (char& c : b) c = static_cast<char>(c | 0x80);
         return b;
       }(),
       FileEnd::Refused, kZFile},
      {"skip with XON", "\x11" + ztest::Hex(kZSkip).insert(6, "\x11"),
       FileEnd::Refused, kZFile},
      {"file error", ztest::Hex(kZFErr), FileEnd::Failed, kZFin},
  };
  for (const Case& c : cases) {
    Session s({"abc", "defg"});
    s.Open();
    s.Feed(c.Answer);
    const std::vector<Frame> next = s.Frames();
    ASSERT_FALSE(next.empty()) << c.What;
    EXPECT_EQ(c.Next, next[0].Header.Type) << c.What;
    const auto ended = test::EventsOf(s.Machine.Io, EventKind::Ended);
    ASSERT_EQ(1u, ended.size()) << c.What;
    EXPECT_EQ(c.End, ended[0].End) << c.What;
    if (c.Next == kZFin) {
      s.Feed(ztest::Hex(kZFin));
      EXPECT_EQ(SessionEnd::Failed, s.Machine.Io.End) << c.What;
    }
  }
}

TEST(ZmodemSendTest, ResumeAtTheReceiversOffset) {
  const std::string data = test::Pattern(5000);
  Session s({data});
  s.Open();
  s.Feed(ztest::Hex(kZRPos, 3000));
  const auto started = test::EventsOf(s.Machine.Io, EventKind::Started);
  ASSERT_EQ(1u, started.size());
  EXPECT_EQ(3000u, started[0].Bytes);
  std::vector<Frame> frames;
  EXPECT_EQ(data.substr(3000), s.Stream(&frames));
  EXPECT_EQ(3000u, ZPosition(frames[0].Header));
  // An offset past the end is no place in the file: ignored.
  Session t({data});
  t.Open();
  t.Feed(ztest::Hex(kZRPos, 5001));
  EXPECT_TRUE(t.Frames().empty());
  EXPECT_TRUE(test::EventsOf(t.Machine.Io, EventKind::Started).empty());
}

TEST(ZmodemSendTest, RepositionShrinksBlocksAndStormFails) {
  const std::string data = test::Pattern(100000);
  Session s({data});
  s.Open();
  s.Feed(ztest::Hex(kZRPos, 0));
  s.Stream(nullptr, 20000);
  s.Feed(ztest::Hex(kZRPos, 8192));
  // One subpacket of 1 KiB that asks for a ZACK; asked for the same
  // offset again, the sender sends only that again.
  std::vector<Frame> frames;
  for (const int round : {0, 1}) {
    const std::size_t size = 1024;
    if (round == 1) s.Feed(ztest::Hex(kZRPos, 8192));
    frames.clear();
    const std::string resent = s.Stream(&frames);
    EXPECT_TRUE(data.substr(8192, size) == resent) << resent.size();
    ASSERT_EQ(kZData, frames.at(frames.size() - 2).Header.Type);
    EXPECT_EQ(8192u, ZPosition(frames.at(frames.size() - 2).Header));
    EXPECT_EQ(kZCrcW, frames.back().End);
  }
  // The receiver has it: streaming goes on.
  s.Feed(ztest::Hex(kZAck, 8192 + 1024));
  frames.clear();
  const std::string again = s.Stream(&frames);
  EXPECT_TRUE(data.substr(8192 + 1024) == again) << again.size();
  bool sawHeader = false;
  for (const Frame& frame : frames) {
    if (frame.IsHeader && frame.Header.Type == kZData) {
      EXPECT_EQ(8192u + 1024, ZPosition(frame.Header));
      sawHeader = true;
    } else if (!frame.IsHeader && sawHeader) {
      EXPECT_LE(frame.Data.size(), 1024u);
    }
  }
  // The same offset again and again with nothing acknowledged: the file
  // fails and the session ends with our cancel.
  for (int i = 0; i < 20 && s.Machine.Io.End == SessionEnd::Running; ++i) {
    s.Feed(ztest::Hex(kZRPos, 8192));
    s.Stream(nullptr, 4096);
  }
  EXPECT_EQ(SessionEnd::Failed, s.Machine.Io.End);
  const auto ended = test::EventsOf(s.Machine.Io, EventKind::Ended);
  ASSERT_EQ(1u, ended.size());
  EXPECT_EQ(FileEnd::Failed, ended[0].End);
  EXPECT_TRUE(s.Peer.Cancelled);
}

TEST(ZmodemSendTest, StreamingWaitsForAcknowledgements) {
  const std::string data = test::Pattern(600000);
  Session s({data});
  s.Open();
  s.Feed(ztest::Hex(kZRPos, 0));
  std::vector<Frame> frames;
  std::string sent = s.Stream(&frames);
  EXPECT_EQ(kZStreamWindow, sent.size());
  int queries = 0;
  for (const Frame& frame : frames) {
    if (!frame.IsHeader && frame.End == kZCrcQ) ++queries;
    if (!frame.IsHeader) {
      EXPECT_LE(frame.Data.size(), 8192u);
    }
  }
  EXPECT_EQ(4, queries);
  ASSERT_NE(kNever, Deadline(s.Machine));  // waiting for the receiver
  const std::int64_t advanced = s.Machine.Io.AdvancedAt;
  s.Now += 500;
  s.Feed(ztest::Hex(kZAck, 65536));
  EXPECT_EQ(s.Now, s.Machine.Io.AdvancedAt);
  EXPECT_NE(advanced, s.Machine.Io.AdvancedAt);
  const auto progress = test::EventsOf(s.Machine.Io, EventKind::Progress);
  ASSERT_EQ(1u, progress.size());
  EXPECT_EQ(65536u, progress[0].Bytes);
  sent += s.Stream();
  EXPECT_EQ(kZStreamWindow + 65536, sent.size());
  // A repeated acknowledgement does not move the transfer on.
  s.Now += 500;
  s.Feed(ztest::Hex(kZAck, 65536));
  EXPECT_NE(s.Now, s.Machine.Io.AdvancedAt);
  // No answer: back to the last acknowledged offset after the timeout.
  s.Now = Deadline(s.Machine);
  Tick(s.Machine, s.Now);
  frames.clear();
  s.Stream(&frames);
  // The open frame is ended first (an empty ZCRCE), then the new one.
  ASSERT_GE(frames.size(), 2u);
  EXPECT_FALSE(frames[0].IsHeader);
  EXPECT_EQ(kZCrcE, frames[0].End);
  EXPECT_TRUE(frames[0].Data.empty());
  EXPECT_EQ(kZData, frames[1].Header.Type);
  EXPECT_EQ(65536u, ZPosition(frames[1].Header));
}

TEST(ZmodemSendTest, FrameEndsFollowTheReceiver) {
  // A receiver buffer: ZCRCW at every buffer's worth, then a wait for the
  // ZACK. No full duplex: ZCRCW after every subpacket.
  struct Case {
    std::uint8_t Flags;
    std::uint16_t Buffer;
    std::size_t Expect;  // data sent before the first wait
  };
  const Case cases[] = {{kFullDuplex, 4096, 4096},
                        {kCanFc32 | kCanOvio, 0, 8192},
                        {kCanFc32, 2000, 2000}};
  for (const Case& c : cases) {
    const std::string data = test::Pattern(30000);
    Session s({data});
    s.Open(c.Flags, c.Buffer);
    s.Feed(ztest::Hex(kZRPos, 0));
    std::vector<Frame> frames;
    std::string sent = s.Stream(&frames);
    ASSERT_EQ(c.Expect, sent.size());
    EXPECT_EQ(kZCrcW, frames.back().End);
    s.Feed(ztest::Hex(kZAck, std::uint32_t(c.Expect)));
    frames.clear();
    sent += s.Stream(&frames);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(kZData, frames[0].Header.Type);
    EXPECT_EQ(c.Expect, ZPosition(frames[0].Header));
    EXPECT_EQ(data.substr(0, sent.size()), sent);
  }
}

TEST(ZmodemSendTest, ProduceIsBoundedByRoom) {
  const std::string data = test::Pattern(100000);
  Session s({data});
  s.Open();
  s.Feed(ztest::Hex(kZRPos, 0));
  s.Frames();
  for (const std::size_t room : {std::size_t(0), std::size_t(100),
                                 std::size_t(3000), std::size_t(20000)}) {
    Produce(s.Machine, room, s.Now);
    EXPECT_LE(s.Machine.Io.Out.size(), room + std::size_t(2 * 256 + 64))
        << room;
    s.Frames();
  }
}

TEST(ZmodemSendTest, AnswersChallengeCrcAndEscapeRequest) {
  const std::string data = test::Pattern(3000);
  Session s({data});
  s.Open(kFullDuplex | kEscCtl);
  s.Feed(ztest::Hex(kZChallenge, 0xDEADBEEF));
  std::vector<Frame> frames = s.Frames();
  ASSERT_EQ(1u, frames.size());
  EXPECT_EQ(kZAck, frames[0].Header.Type);
  EXPECT_EQ(0xDEADBEEFu, ZPosition(frames[0].Header));
  // The CRC is worked out on the next Tick, never inside Input.
  s.Feed(ztest::Hex(kZCrc, 0));
  EXPECT_TRUE(s.Frames().empty());
  EXPECT_LE(Deadline(s.Machine), s.Now);
  Tick(s.Machine, s.Now);
  frames = s.Frames();
  ASSERT_EQ(1u, frames.size());
  EXPECT_EQ(kZCrc, frames[0].Header.Type);
  EXPECT_EQ(
      Crc32(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()),
      ZPosition(frames[0].Header));
  // ESCCTL: nothing raw below 0x20 (or 0x80-0x9F) but ZDLE pairs and the
  // hex headers' CR LF XON.
  s.Feed(ztest::Hex(kZRPos, 0));
  Produce(s.Machine, 1 << 20, s.Now);
  const std::string& out = s.Machine.Io.Out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(out[i]);
    if (byte == kZDle) {
      ++i;
      continue;
    }
    EXPECT_NE(0, byte & 0x60) << i;
  }
  EXPECT_EQ(data, s.Stream());
}

TEST(ZmodemSendTest, OpenFailureGoesOnToTheNextFile) {
  Session s({"abc", "def"});
  s.Source.FailOpen = {0};
  const std::vector<Frame> offer = s.Open();
  EXPECT_EQ(0u, InfoOf(offer).rfind(Lit("file1.bin\0"), 0));
  // Never offered, so no Offered event: only its end.
  const std::vector<FileEvent>& events = s.Machine.Io.Events;
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(EventKind::Ended, events[0].Kind);
  EXPECT_EQ(FileEnd::Failed, events[0].End);
  EXPECT_EQ(0u, events[0].Index);
  EXPECT_EQ(EventKind::Offered, events[1].Kind);
  EXPECT_EQ(1u, events[1].Index);
}

TEST(ZmodemSendTest, SilentReceiverTimesOut) {
  // No ZRINIT: ZRQINIT every 10 s, then the session fails.
  Session s({"abc"});
  Start(s.Machine, s.Now);
  s.Frames();
  int resends = 0;
  while (s.Machine.Io.End == SessionEnd::Running) {
    const std::int64_t due = Deadline(s.Machine);
    ASSERT_EQ(s.Now + 10000, due);
    Tick(s.Machine, due - 1);
    EXPECT_TRUE(s.Machine.Io.Out.empty());
    s.Now = due;
    Tick(s.Machine, s.Now);
    if (s.Machine.Io.End == SessionEnd::Running) {
      ASSERT_EQ(kZRqInit, s.Frames().at(0).Header.Type);
      ++resends;
    }
  }
  EXPECT_EQ(9, resends);
  EXPECT_EQ(SessionEnd::Failed, s.Machine.Io.End);
  EXPECT_TRUE(s.Machine.Io.Events.empty());

  // Silent after the offer: ZFILE again, then the file fails.
  Session t({"abc"});
  t.Open();
  for (int i = 0; i < 10; ++i) {
    t.Now = Deadline(t.Machine);
    Tick(t.Machine, t.Now);
  }
  EXPECT_EQ(SessionEnd::Failed, t.Machine.Io.End);
  const auto ended = test::EventsOf(t.Machine.Io, EventKind::Ended);
  ASSERT_EQ(1u, ended.size());
  EXPECT_EQ(FileEnd::Failed, ended[0].End);

  // ZEOF unanswered: sent again; unanswered twice, the data goes again
  // from the last offset the receiver named (one that lost its ZRPOS
  // ignores a ZEOF past what it has), and after ten tries the file fails.
  const std::string data = test::Pattern(20000);
  Session u({data});
  u.Open();
  u.Feed(ztest::Hex(kZRPos, 0));
  u.Stream();
  u.Feed(ztest::Hex(kZRPos, 8192));
  u.Stream();
  u.Feed(ztest::Hex(kZAck, 8192 + 1024));
  u.Stream();  // to the ZEOF; the receiver's next ZRPOS is lost
  int rounds = 0;
  while (u.Machine.Io.End == SessionEnd::Running) {
    u.Now = Deadline(u.Machine);
    Tick(u.Machine, u.Now);
    if (u.Machine.Io.End != SessionEnd::Running) break;
    ++rounds;
    std::vector<Frame> frames;
    const std::string resent = u.Stream(&frames);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(kZEof, frames.back().Header.Type);
    if (rounds == 1) {
      EXPECT_EQ(1u, frames.size());
    } else {
      EXPECT_EQ(kZData, frames.front().Header.Type);
      EXPECT_EQ(8192u + 1024, ZPosition(frames.front().Header));
      EXPECT_TRUE(data.substr(8192 + 1024) == resent) << resent.size();
    }
  }
  EXPECT_EQ(9, rounds);
  const auto failed = test::EventsOf(u.Machine.Io, EventKind::Ended);
  ASSERT_EQ(1u, failed.size());
  EXPECT_EQ(FileEnd::Failed, failed[0].End);
}

TEST(ZmodemSendTest, CancelEitherWay) {
  for (const bool ours : {false, true}) {
    Session s({test::Pattern(50000), "x"});
    s.Open();
    s.Feed(ztest::Hex(kZRPos, 0));
    Produce(s.Machine, 10000, s.Now);
    if (ours) {
      Cancel(s.Machine, s.Now);
      EXPECT_EQ(std::string(8, '\x18') + std::string(8, '\b'),
                s.Machine.Io.Out);
      EXPECT_EQ(SessionEnd::WeCancelled, s.Machine.Io.End);
    } else {
      s.Feed("\x18\x18\x18\x18\x18");
      EXPECT_EQ(SessionEnd::PeerCancelled, s.Machine.Io.End);
    }
    const auto ended = test::EventsOf(s.Machine.Io, EventKind::Ended);
    ASSERT_EQ(1u, ended.size());  // the second file was never offered
    EXPECT_EQ(FileEnd::CutShort, ended[0].End);
    EXPECT_EQ(kNever, Deadline(s.Machine));
    s.Machine.Io.Out.clear();
    Produce(s.Machine, 10000, s.Now);
    Tick(s.Machine, s.Now + 100000);
    EXPECT_TRUE(s.Machine.Io.Out.empty());
  }
}

TEST(ZmodemSendTest, GarbledZfinIsSentAgainAtOnce) {
  // rz answers a garbled ZFIN with ZRINIT again, others with ZNAK: ZFIN
  // goes again at once, three sends in all.
  for (const std::uint8_t answer : {kZRInit, kZNak}) {
    SCOPED_TRACE(int(answer));
    Session s({});
    const std::vector<Frame> fin = s.Open();
    ASSERT_EQ(1u, fin.size());
    EXPECT_EQ(kZFin, fin[0].Header.Type);
    for (int send = 2; send <= 3; ++send) {
      s.Feed(ztest::HexFlags(answer, kFullDuplex));
      const std::vector<Frame> again = s.Frames();
      ASSERT_EQ(1u, again.size()) << send;
      EXPECT_EQ(kZFin, again[0].Header.Type);
    }
    s.Feed(ztest::HexFlags(answer, kFullDuplex));
    EXPECT_TRUE(s.Frames().empty());
    s.Feed(ztest::Hex(kZFin));
    EXPECT_EQ("OO", s.Machine.Io.Out);
    EXPECT_EQ(SessionEnd::Complete, s.Machine.Io.End);
  }
}

TEST(ZmodemSendTest, RepositionsAreBoundedAcrossOffsets) {
  // A receiver that sends us between two places has us stream the same
  // data again and again: more than ten repositions in a row with nothing
  // new between, at whatever offsets, fail the file.
  Session s({test::Pattern(300000)});
  s.Open();
  s.Feed(ztest::Hex(kZRPos, 0));
  s.Stream();
  s.Now += 100;
  s.Feed(ztest::Hex(kZRPos, 100000));  // new: the receiver has that much
  EXPECT_EQ(s.Now, s.Machine.Io.AdvancedAt);
  const std::int64_t advanced = s.Now;
  for (int i = 2; i <= 10; ++i) {
    s.Now += 100;
    s.Feed(ztest::Hex(kZRPos, i % 2 == 0 ? 0 : 100000));
    s.Stream();
    ASSERT_EQ(SessionEnd::Running, s.Machine.Io.End) << i;
  }
  EXPECT_EQ(advanced, s.Machine.Io.AdvancedAt);
  s.Feed(ztest::Hex(kZRPos, 0));
  EXPECT_EQ(SessionEnd::Failed, s.Machine.Io.End);
  EXPECT_EQ(GiveUpReason::RepositionStorm, s.Machine.Io.Reason);
}

TEST(ZmodemSendTest, OnlyNewDataTheReceiverHoldsMovesTheTransferOn) {
  const std::string data = test::Pattern(3000);
  Session s({data, data});
  const std::int64_t started = s.Now;
  s.Open();  // ZRINIT
  s.Feed(ztest::Hex(kZCrc, 0));
  Tick(s.Machine, s.Now);
  s.Feed(ztest::Hex(kZSkip));  // the next file offered
  s.Feed(ztest::Hex(kZRPos, 0));
  s.Stream();
  s.Feed(ztest::Hex(kZAck, 1000));
  EXPECT_EQ(started, s.Machine.Io.AdvancedAt);
  s.Now += 100;
  s.Feed(ztest::Hex(kZAck, 1024));  // 1 KiB new in all
  EXPECT_EQ(s.Now, s.Machine.Io.AdvancedAt);
  s.Now += 100;
  s.Feed(ztest::HexFlags(kZRInit, kFullDuplex));  // the rest, confirmed
  EXPECT_EQ(s.Now, s.Machine.Io.AdvancedAt);
  EXPECT_EQ(2u, test::EventsOf(s.Machine.Io, EventKind::Progress).size());
}

TEST(ZmodemSendTest, CrcRequestIsWorkedOutsideInputOncePerFile) {
  // 3 MiB: read a slice per Tick, the line handled between.
  const std::string data = test::Pattern(3 << 20);
  const std::uint32_t crc =
      Crc32(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  Session s({data});
  s.Open();
  s.Feed(ztest::Hex(kZCrc, 0));
  EXPECT_TRUE(s.Frames().empty());
  int ticks = 0;
  std::vector<Frame> answer;
  while (answer.empty() && ticks < 10) {
    ASSERT_LE(Deadline(s.Machine), s.Now);
    Tick(s.Machine, s.Now);
    ++ticks;
    answer = s.Frames();
  }
  EXPECT_EQ(3, ticks);
  ASSERT_EQ(1u, answer.size());
  EXPECT_EQ(kZCrc, answer[0].Header.Type);
  EXPECT_EQ(crc, ZPosition(answer[0].Header));
  EXPECT_GT(Deadline(s.Machine), s.Now);  // nothing more to work
  // The same request again: the same answer at once. Another count: not
  // worked out again, declined.
  s.Feed(ztest::Hex(kZCrc, 0));
  answer = s.Frames();
  ASSERT_EQ(1u, answer.size());
  EXPECT_EQ(crc, ZPosition(answer[0].Header));
  s.Feed(ztest::Hex(kZCrc, 100));
  EXPECT_GT(Deadline(s.Machine), s.Now);
  EXPECT_TRUE(s.Frames().empty());
}

TEST(ZmodemSendTest, EveryHeaderInEveryPhase) {
  // Whatever header comes in whatever phase, and however often, each one
  // gets at most a short answer (data only ever comes from Produce, within
  // its room) and the machine still ends by itself.
  struct Phase {
    const char* What;
    std::vector<std::string> Files;
    std::uint8_t Flags;
    bool Reposition;   // ZRPOS(0) after the offer
    std::size_t Room;  // one Produce of this much after it
  } phases[] = {
      {"waiting for ZRINIT", {"abc"}, 0, false, 0},
      {"offered", {"abc"}, kFullDuplex, false, 0},
      {"streaming", {test::Pattern(300000)}, kFullDuplex, true, 20000},
      {"waiting for a ZACK", {test::Pattern(300000)}, kCanFc32, true, 20000},
      {"waiting for the ZRINIT after ZEOF", {"abc"}, kFullDuplex, true, 1000},
      {"waiting for the receiver's ZFIN", {}, kFullDuplex, false, 0},
  };
  const std::uint32_t positions[] = {0, 2, 3, 100000, 0xFFFFFFFFu};
  for (const Phase& phase : phases) {
    for (std::uint8_t type = kZRqInit; type <= kZStdErr; ++type) {
      for (const std::uint32_t at : positions) {
        SCOPED_TRACE(std::string(phase.What) + ", header " +
                     std::to_string(type) + " at " + std::to_string(at));
        Session s(phase.Files);
        if (phase.Flags != 0) {
          s.Open(phase.Flags);
        } else {
          Start(s.Machine, s.Now);
        }
        if (phase.Reposition) s.Feed(ztest::Hex(kZRPos, 0));
        if (phase.Room > 0) Produce(s.Machine, phase.Room, s.Now);
        s.Machine.Io.Out.clear();
        const std::string header = ztest::Hex(type, at);
        for (int i = 0; i < 50; ++i) {
          s.Feed(header);
          ASSERT_LE(s.Machine.Io.Out.size(), 256u);
          s.Machine.Io.Out.clear();
        }
        for (int i = 0; i < 1000 && s.Machine.Io.End == SessionEnd::Running;
             ++i) {
          Produce(s.Machine, 65536, s.Now);
          ASSERT_LE(s.Machine.Io.Out.size(), 65536u + 2 * 8192 + 64);
          s.Machine.Io.Out.clear();
          if (Deadline(s.Machine) == kNever) continue;
          s.Now = std::max(s.Now, Deadline(s.Machine));
          Tick(s.Machine, s.Now);
        }
        EXPECT_NE(SessionEnd::Running, s.Machine.Io.End);
        EXPECT_EQ(kNever, Deadline(s.Machine));
      }
    }
  }
}

}  // namespace
}  // namespace vizave
