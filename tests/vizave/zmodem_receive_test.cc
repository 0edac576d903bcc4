// zmodem_receive_test.cc - the ZMODEM receiver against a scripted sender:
// the test writes the sender's frames (damaged where a case says) and
// reads the receiver's answers and what reached the sink.
#include "protocol/zmodem_receive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "machine_rig.h"
#include "zmodem_peers.h"

namespace vizave {
namespace {

using ztest::Frame;

template <std::size_t N>
std::string Lit(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// A ZFILE frame for `name` with the given information.
std::string FileFrame(const std::string& name, const std::string& info,
                      std::uint8_t conversion = kZCBin) {
  std::string data = name;
  data.push_back('\0');
  data += info;
  data.push_back('\0');
  return ztest::Binary(ZHeaderFlags(kZFile, conversion)) +
         ztest::Subpacket(data, kZCrcW);
}

// A ZDATA frame at `at` carrying `data` in subpackets of `block`, the last
// one ending `end`.
std::string DataFrame(std::uint32_t at, const std::string& data,
                      std::size_t block = 1024, std::uint8_t end = kZCrcE) {
  std::string out = ztest::Binary(ZHeaderAt(kZData, at));
  for (std::size_t i = 0; i < data.size() || i == 0; i += block) {
    const bool last = i + block >= data.size();
    out += ztest::Subpacket(data.substr(i, block), last ? end : kZCrcG);
  }
  return out;
}

struct Session : test::MachineRig<ZmodemReceiver> {
  test::MemorySink Sink;
  ztest::FrameReader Peer;

  Session() {
    Now = 5000;
    InitZmodemReceiver(Machine, &Sink);
  }
  // What the receiver wrote since the last call, as frames.
  std::vector<Frame> Frames() { return Peer.Read(Take()); }
  // The types of the headers written since the last call.
  std::vector<std::uint8_t> Answers() {
    std::vector<std::uint8_t> types;
    for (const Frame& frame : Frames()) types.push_back(frame.Header.Type);
    return types;
  }
  // Started, and a file offered and taken.
  void Open(const std::string& info = "100 0 100644") {
    Start(Machine, Now);
    Frames();
    Feed(FileFrame("up.bin", info));
    const std::vector<Frame> answer = Frames();
    ASSERT_EQ(1u, answer.size());
    ASSERT_EQ(kZRPos, answer[0].Header.Type);
    ASSERT_EQ(0u, ZPosition(answer[0].Header));
  }
  FileEnd LastEnd() {
    const auto ended = test::EventsOf(Machine.Io, EventKind::Ended);
    return ended.empty() ? FileEnd::CutShort : ended.back().End;
  }
};

using Types = std::vector<std::uint8_t>;

TEST(ZmodemReceiveTest, NormalBatch) {
  Session s;
  Start(s.Machine, s.Now);
  EXPECT_EQ(Lit("**\x18"
                "B0100000023be50\r\n\x11"),
            s.Machine.Io.Out);
  s.Frames();
  s.Feed("rz\r" + ztest::Hex(kZRqInit));
  EXPECT_EQ(Types{kZRInit}, s.Answers());

  const std::string one = test::Pattern(5000);
  s.Feed(FileFrame("Report 1.TXT", "5000 14371573600 100600 0 2 5003"));
  ASSERT_EQ(1u, s.Sink.Files.size());
  EXPECT_EQ("Report 1.TXT", s.Sink.Files[0].Offer.Name);
  EXPECT_EQ(5000u, s.Sink.Files[0].Offer.Bytes);
  EXPECT_EQ(014371573600, s.Sink.Files[0].Offer.ModifiedSeconds);
  EXPECT_EQ(0100600u, s.Sink.Files[0].Offer.Mode);
  EXPECT_EQ(Types{kZRPos}, s.Answers());
  // Subpackets ending in each way: ZACK for ZCRCQ and ZCRCW.
  s.Feed(ztest::Binary(ZHeaderAt(kZData, 0)) +
         ztest::Subpacket(one.substr(0, 1000), kZCrcG) +
         ztest::Subpacket(one.substr(1000, 1000), kZCrcQ) +
         ztest::Subpacket(one.substr(2000, 1000), kZCrcW));
  std::vector<Frame> acks = s.Frames();
  ASSERT_EQ(2u, acks.size());
  EXPECT_EQ(2000u, ZPosition(acks[0].Header));
  EXPECT_EQ(3000u, ZPosition(acks[1].Header));
  s.Feed(DataFrame(3000, one.substr(3000)) +
         ztest::Binary(ZHeaderAt(kZEof, 5000)));
  EXPECT_EQ(Types{kZRInit}, s.Answers());
  EXPECT_EQ(one, s.Sink.Files[0].Data);
  EXPECT_TRUE(s.Sink.Files[0].Complete);
  EXPECT_EQ(FileEnd::Delivered, s.LastEnd());

  // A 16-bit-CRC sender, and an empty file.
  const std::string zfile =
      Lit("b\0"
          "3 0 0\0");
  s.Feed(ztest::Binary(ZHeaderFlags(kZFile, kZCBin), false) +
         ztest::Subpacket(zfile, kZCrcW, false));
  EXPECT_EQ(Types{kZRPos}, s.Answers());
  s.Feed(ztest::Binary(ZHeaderAt(kZData, 0), false) +
         ztest::Subpacket("xyz", kZCrcE, false) + ztest::Hex(kZEof, 3));
  EXPECT_EQ(Types{kZRInit}, s.Answers());
  s.Feed(FileFrame("empty", "0") + ztest::Hex(kZEof, 0));
  EXPECT_EQ((Types{kZRPos, kZRInit}), s.Answers());
  ASSERT_EQ(3u, s.Sink.Files.size());
  EXPECT_EQ(3u, s.Sink.Files[1].Offer.Bytes);
  EXPECT_EQ(0u, s.Sink.Files[1].Offer.Mode);
  EXPECT_EQ("xyz", s.Sink.Files[1].Data);
  EXPECT_EQ("", s.Sink.Files[2].Data);

  s.Feed(ztest::Hex(kZFin));
  EXPECT_EQ(Types{kZFin}, s.Answers());
  EXPECT_EQ(SessionEnd::Running, s.Machine.Io.End);
  s.Feed("OO");
  EXPECT_EQ(SessionEnd::Complete, s.Machine.Io.End);

  const auto ended = test::EventsOf(s.Machine.Io, EventKind::Ended);
  ASSERT_EQ(3u, ended.size());
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(i, ended[i].Index);
    EXPECT_EQ(FileEnd::Delivered, ended[i].End);
  }
  const auto offered = test::EventsOf(s.Machine.Io, EventKind::Offered);
  ASSERT_EQ(3u, offered.size());
  EXPECT_EQ("Report 1.TXT", offered[0].Name);
  EXPECT_EQ(5000u, offered[0].Bytes);
}

TEST(ZmodemReceiveTest, DamagedDataIsAskedForAgain) {
  // Each case spoils the first frame; the receiver answers ZRPOS at its
  // length, drops the rest of the frame, and the sender's resend from
  // there completes the file exactly.
  const std::string data = test::Pattern(4096);
  const std::string good = DataFrame(0, data.substr(0, 2048));
  struct Case {
    const char* What;
    std::string First;
    std::uint32_t Resume;
  };
  std::string lost = DataFrame(0, data);
  lost.erase(lost.size() * 5 / 8, 1);  // in the third subpacket
  std::string flipped = DataFrame(0, data);
  flipped[flipped.size() * 5 / 8] ^= 0x20;
  std::string badHeader = DataFrame(0, data);
  badHeader[5] ^= 0x01;
  std::string duplicatedFrame = good + good;
  const Case cases[] = {
      {"lost byte", lost, 2048},
      {"corrupt CRC", flipped, 2048},
      {"garbled ZDATA header", badHeader, 0},
      {"whole frame twice", duplicatedFrame, 2048},
      {"wrong offset", DataFrame(100, data), 0},
      {"oversized subpacket",
       ztest::Binary(ZHeaderAt(kZData, 0)) +
           ztest::Subpacket(std::string(kZMaxData + 1, 'x'), kZCrcW),
       0},
  };
  for (const Case& c : cases) {
    Session s;
    s.Open("4096");
    s.Feed(c.First);
    bool asked = false;
    for (const Frame& frame : s.Frames()) {
      if (frame.Header.Type == kZRPos) {
        EXPECT_EQ(c.Resume, ZPosition(frame.Header)) << c.What;
        asked = true;
      }
    }
    EXPECT_TRUE(asked) << c.What;
    s.Feed(DataFrame(c.Resume, data.substr(c.Resume), 1024, kZCrcW) +
           ztest::Hex(kZEof, 4096));
    ASSERT_EQ(1u, s.Sink.Files.size()) << c.What;
    EXPECT_EQ(data, s.Sink.Files[0].Data) << c.What;
    EXPECT_EQ(FileEnd::Delivered, s.LastEnd()) << c.What;
  }
}

// ZFREECNT is answered with the room the sink reports (its reserve kept),
// at most what a header holds; a sink that cannot tell says the most.
TEST(ZmodemReceiveTest, FreeCountIsTheSinksRoom) {
  const struct {
    std::uint64_t Free;
    std::uint32_t Answer;
  } rows[] = {{0, 0},
              {123456, 123456},
              {kUnknownSize, 0xFFFFFFFFu},
              {std::uint64_t{1} << 40, 0xFFFFFFFFu}};
  for (const auto& row : rows) {
    Session s;
    s.Sink.Free = row.Free;
    Start(s.Machine, s.Now);
    s.Frames();
    s.Feed(ztest::Hex(kZFreeCnt));
    const std::vector<Frame> answer = s.Frames();
    ASSERT_EQ(1u, answer.size()) << row.Free;
    EXPECT_EQ(kZAck, answer[0].Header.Type);
    EXPECT_EQ(row.Answer, ZPosition(answer[0].Header)) << row.Free;
  }
}

TEST(ZmodemReceiveTest, EndOfFileAtAnotherOffset) {
  // Past our length: data still to come, ignored. Before it: we hold more
  // than was sent (a subpacket seen twice), so the file is not whole.
  Session s;
  s.Open("1000");
  const std::string data = test::Pattern(1000);
  s.Feed(ztest::Binary(ZHeaderAt(kZData, 0)) + ztest::Subpacket(data, kZCrcG) +
         ztest::Subpacket(data, kZCrcE) + ztest::Hex(kZEof, 3000));
  EXPECT_TRUE(s.Answers().empty());
  EXPECT_TRUE(test::EventsOf(s.Machine.Io, EventKind::Ended).empty());
  s.Feed(ztest::Hex(kZEof, 1000));
  EXPECT_EQ(Types{kZFErr}, s.Answers());
  EXPECT_EQ(FileEnd::Failed, s.LastEnd());
  EXPECT_FALSE(s.Sink.Files[0].Complete);
  s.Feed(ztest::Hex(kZFin));
  EXPECT_EQ(Types{kZFin}, s.Answers());
}

TEST(ZmodemReceiveTest, SinkDecisions) {
  // After a failed write, ZFERR; the sender's next header for that file
  // (here its ZEOF) gets ZRINIT: ready for the next file. A file the sink
  // could not keep at its end (disk full, no name) is never confirmed with
  // ZRINIT: ZFERR tells the sender.
  struct Case {
    const char* What;
    bool Refuse, FailWrite, FailEnd;
    Types Answers;
    FileEnd End;
  };
  const Case cases[] = {
      {"refused", true, false, false, {kZSkip}, FileEnd::Refused},
      {"write fails",
       false,
       true,
       false,
       {kZRPos, kZFErr, kZRInit},
       FileEnd::Failed},
      {"end fails", false, false, true, {kZRPos, kZFErr}, FileEnd::Failed},
  };
  for (const Case& c : cases) {
    Session s;
    s.Sink.RefuseAll = c.Refuse;
    if (c.FailWrite) s.Sink.FailWriteAfter = 0;
    s.Sink.FailEnd = c.FailEnd;
    Start(s.Machine, s.Now);
    s.Frames();
    s.Feed(FileFrame("f", "5"));
    if (!c.Refuse) s.Feed(DataFrame(0, "hello") + ztest::Hex(kZEof, 5));
    EXPECT_EQ(c.Answers, s.Answers()) << c.What;
    EXPECT_EQ(c.End, s.LastEnd()) << c.What;
    EXPECT_EQ(1u, test::EventsOf(s.Machine.Io, EventKind::Ended).size());
    // The batch goes on.
    s.Sink.RefuseAll = false;
    s.Feed(FileFrame("g", "0") + ztest::Hex(kZEof, 0) + ztest::Hex(kZFin));
    EXPECT_EQ(2u, test::EventsOf(s.Machine.Io, EventKind::Ended).size())
        << c.What;
    EXPECT_EQ(kZFin, s.Answers().back()) << c.What;
  }
}

TEST(ZmodemReceiveTest, NeverResumesAndToleratesARepeatedOffer) {
  // A crash-recovery offer (ZCRESUM) still starts at 0; the same ZFILE
  // again (our ZRPOS lost) gets ZRPOS(0) again, not a second file.
  Session s;
  Start(s.Machine, s.Now);
  s.Frames();
  s.Feed(FileFrame("f", "10", 3));
  s.Feed(FileFrame("f", "10", 3));
  const std::vector<Frame> answers = s.Frames();
  ASSERT_EQ(2u, answers.size());
  for (const Frame& frame : answers) {
    EXPECT_EQ(kZRPos, frame.Header.Type);
    EXPECT_EQ(0u, ZPosition(frame.Header));
  }
  EXPECT_EQ(1u, test::EventsOf(s.Machine.Io, EventKind::Offered).size());
  EXPECT_EQ(1u, s.Sink.Files.size());
}

TEST(ZmodemReceiveTest, CommandsAndAttnAreRefused) {
  Session s;
  Start(s.Machine, s.Now);
  s.Frames();
  s.Feed(ztest::Binary(ZHeaderFlags(kZCommand, 1)) +
         ztest::Subpacket(Lit("rm -rf /\0"), kZCrcW));
  std::vector<Frame> frames = s.Frames();
  ASSERT_EQ(1u, frames.size());
  EXPECT_EQ(kZCompl, frames[0].Header.Type);
  EXPECT_NE(0u, ZPosition(frames[0].Header));
  ASSERT_EQ(1u, s.Machine.Io.Notices.size());
  EXPECT_NE(std::string::npos, s.Machine.Io.Notices[0].find("rm -rf /"));

  s.Feed(ztest::Binary(ZHeaderFlags(kZSInit, kTEscCtl)) +
         ztest::Subpacket(Lit("\x03\xdd\0"), kZCrcW));
  EXPECT_EQ(Types{kZAck}, s.Answers());
  EXPECT_EQ(2u, s.Machine.Io.Notices.size());
  EXPECT_TRUE(s.Machine.Encoder.EscapeControls);
  // The Attn string is never sent, even when the data goes wrong.
  s.Feed(FileFrame("f", "10"));
  s.Feed(DataFrame(7, "x"));
  const std::string& out = s.Machine.Io.Out;
  EXPECT_EQ(std::string::npos, out.find('\x03'));
  EXPECT_EQ(std::string::npos, out.find('\xdd'));
  EXPECT_TRUE(s.Sink.Files.at(0).Data.empty());
}

TEST(ZmodemReceiveTest, InformationHasABound) {
  Session s;
  Start(s.Machine, s.Now);
  s.Frames();
  s.Feed(ztest::Binary(ZHeaderFlags(kZFile, kZCBin)) +
         ztest::Subpacket(std::string(kZMaxInfo + 1, 'n'), kZCrcW));
  EXPECT_EQ(Types{kZNak}, s.Answers());
  EXPECT_TRUE(s.Machine.Io.Events.empty());
  EXPECT_TRUE(s.Sink.Files.empty());
  EXPECT_LE(s.Machine.Reader.Data.capacity(), 2 * kZMaxData);
}

TEST(ZmodemReceiveTest, CancelEitherWay) {
  for (const bool ours : {false, true}) {
    Session s;
    s.Open("4000");
    const std::string frame = DataFrame(0, test::Pattern(3000));
    // The cancel comes in the middle of a subpacket.
    s.Feed(frame.substr(0, 2500));
    if (ours) {
      Cancel(s.Machine, s.Now);
      EXPECT_EQ(std::string(8, '\x18') + std::string(8, '\b'),
                s.Machine.Io.Out);
      EXPECT_EQ(SessionEnd::WeCancelled, s.Machine.Io.End);
    } else {
      s.Feed(std::string(5, '\x18') + frame.substr(2500));
      EXPECT_EQ(SessionEnd::PeerCancelled, s.Machine.Io.End);
    }
    EXPECT_EQ(FileEnd::CutShort, s.LastEnd());
    EXPECT_TRUE(s.Sink.Files[0].Ended);
    EXPECT_FALSE(s.Sink.Files[0].Complete);
    EXPECT_EQ(kNever, Deadline(s.Machine));
  }
}

TEST(ZmodemReceiveTest, SilentSenderTimesOut) {
  // Waiting for a file: ZRINIT every 10 s, ten in all, then failure.
  Session s;
  Start(s.Machine, s.Now);
  int inits = int(s.Answers().size());
  while (s.Machine.Io.End == SessionEnd::Running) {
    ASSERT_EQ(s.Now + 10000, Deadline(s.Machine));
    s.Now = Deadline(s.Machine);
    Tick(s.Machine, s.Now);
    for (const std::uint8_t type : s.Answers()) inits += type == kZRInit;
  }
  EXPECT_EQ(10, inits);
  EXPECT_EQ(SessionEnd::Failed, s.Machine.Io.End);

  // Silent in the middle of a file: ZRPOS at our length, then failure.
  Session t;
  t.Open("5000");
  t.Feed(DataFrame(0, test::Pattern(1500), 1024, kZCrcG));
  t.Frames();
  t.Now = Deadline(t.Machine);
  Tick(t.Machine, t.Now);
  const std::vector<Frame> frames = t.Frames();
  ASSERT_EQ(1u, frames.size());
  EXPECT_EQ(kZRPos, frames[0].Header.Type);
  EXPECT_EQ(1500u, ZPosition(frames[0].Header));
  for (int i = 0; i < 20 && t.Machine.Io.End == SessionEnd::Running; ++i) {
    t.Now = Deadline(t.Machine);
    Tick(t.Machine, t.Now);
  }
  EXPECT_EQ(SessionEnd::Failed, t.Machine.Io.End);
  EXPECT_EQ(FileEnd::Failed, t.LastEnd());
  EXPECT_EQ(1500u, t.Sink.Files[0].Data.size());

  // After our ZFIN: no long wait for "OO".
  Session u;
  Start(u.Machine, u.Now);
  u.Feed(ztest::Hex(kZFin));
  ASSERT_LE(Deadline(u.Machine), u.Now + 3000);
  Tick(u.Machine, Deadline(u.Machine));
  EXPECT_EQ(SessionEnd::Complete, u.Machine.Io.End);
}

TEST(ZmodemReceiveTest, OnlyNewFileDataMovesTheTransferOn) {
  // What a caller sends, and whether the idle clock moves for it: only new
  // file data, 1 KiB of it at least or the rest of a shorter file.
  const std::string data = test::Pattern(3000);
  const std::string command = ztest::Binary(ZHeaderFlags(kZCommand, 1)) +
                              ztest::Subpacket(Lit("ls\0"), kZCrcW);
  const std::string sinit = ztest::Binary(ZHeaderFlags(kZSInit, 0)) +
                            ztest::Subpacket(Lit("\x03\0"), kZCrcW);
  struct Case {
    const char* What;
    std::string Open;  // the ZFILE's information; empty: no file
    std::string Before;
    std::string Feed;
    bool Moves;
  } cases[] = {
      {"ZRQINIT", "", "", ztest::Hex(kZRqInit), false},
      {"ZSINIT", "", "", sinit, false},
      {"ZCOMMAND", "", "", command, false},
      {"a new ZFILE", "", "", FileFrame("a", "3000"), false},
      {"the same ZFILE again", "3000", "", FileFrame("up.bin", "3000"), false},
      {"ZFILE of an empty file, its ZEOF", "", "",
       FileFrame("e", "0") + DataFrame(0, "") +
           ztest::Binary(ZHeaderAt(kZEof, 0)),
       false},
      {"1000 bytes", "3000", "", DataFrame(0, data.substr(0, 1000)), false},
      {"1024 bytes", "3000", "", DataFrame(0, data.substr(0, 1024)), true},
      {"1000 bytes, then 24 more", "3000", DataFrame(0, data.substr(0, 1000)),
       DataFrame(1000, data.substr(1000, 24)), true},
      {"a resend of data held", "3000", DataFrame(0, data.substr(0, 1024)),
       DataFrame(0, data.substr(0, 1024)), false},
      {"the whole of a 100-byte file", "100", DataFrame(0, data.substr(0, 100)),
       ztest::Binary(ZHeaderAt(kZEof, 100)), true},
      {"ZNAK", "3000", "", ztest::Hex(kZNak), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Session s;
    if (c.Open.empty()) {
      Start(s.Machine, s.Now);
    } else {
      s.Open(c.Open);
    }
    s.Feed(c.Before);
    s.Frames();
    const std::int64_t before = s.Machine.Io.AdvancedAt;
    s.Now += 100;
    s.Feed(c.Feed);
    EXPECT_EQ(c.Moves ? s.Now : before, s.Machine.Io.AdvancedAt);
  }
}

TEST(ZmodemReceiveTest, ZnakGetsTheLastHeaderAgainAtOnce) {
  // The sender's ZNAK means our last header reached it garbled.
  const std::string data = test::Pattern(2000);
  struct Case {
    const char* What;
    std::string Before;
    std::uint8_t Again;
    std::uint32_t At;
  } cases[] = {
      {"our ZRPOS(0) for a ZFILE", FileFrame("a", "2000"), kZRPos, 0},
      {"our ZRPOS after bad data",
       FileFrame("a", "2000") + DataFrame(0, data.substr(0, 500)) +
           DataFrame(900, "x"),
       kZRPos, 500},
      {"our ZACK for a ZCRCW",
       FileFrame("a", "2000") + DataFrame(0, data.substr(0, 700), 1024, kZCrcW),
       kZAck, 700},
      {"the ZRINIT that confirms a file",
       FileFrame("a", "2000") + DataFrame(0, data) +
           ztest::Binary(ZHeaderAt(kZEof, 2000)),
       kZRInit, 0},
      {"our ZFIN", ztest::Hex(kZFin), kZFin, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Session s;
    Start(s.Machine, s.Now);
    s.Feed(c.Before);
    const std::vector<Frame> before = s.Frames();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(c.Again, before.back().Header.Type);
    s.Feed(ztest::Hex(kZNak));
    const std::vector<Frame> again = s.Frames();
    ASSERT_EQ(1u, again.size());
    EXPECT_EQ(c.Again, again[0].Header.Type);
    EXPECT_EQ(ZPosition(before.back().Header), ZPosition(again[0].Header));
    if (c.Again != kZRInit) {
      EXPECT_EQ(c.At, ZPosition(again[0].Header));
    }
  }
  // A storm of them with no new data between is given up.
  Session s;
  s.Open("2000");
  for (int i = 0; i < 20; ++i) s.Feed(ztest::Hex(kZNak));
  EXPECT_EQ(SessionEnd::Running, s.Machine.Io.End);
  s.Feed(ztest::Hex(kZNak));
  EXPECT_EQ(SessionEnd::Failed, s.Machine.Io.End);
  EXPECT_EQ(GiveUpReason::TooManyErrors, s.Machine.Io.Reason);
}

TEST(ZmodemReceiveTest, GivingUpSaysWhy) {
  // Nobody answers: the retries run out and the reason is kept.
  Session s;
  s.Open("100");
  for (int i = 0; i < 20 && s.Machine.Io.End == SessionEnd::Running; ++i) {
    s.Now = Deadline(s.Machine);
    Tick(s.Machine, s.Now);
  }
  EXPECT_EQ(SessionEnd::Failed, s.Machine.Io.End);
  EXPECT_EQ(GiveUpReason::NoAnswer, s.Machine.Io.Reason);
  ASSERT_FALSE(s.Machine.Io.Notices.empty());
  EXPECT_EQ("ZMODEM receive: gave up: no answer from the caller",
            s.Machine.Io.Notices.back());
}

TEST(ZmodemReceiveTest, NoticesAreFewAndShort) {
  // A thousand refused commands of 1,000 bytes each with line ends: a few
  // notices of one short line, the rest counted.
  Session s;
  Start(s.Machine, s.Now);
  std::string text(1000, 'x');
  text[10] = '\n';
  text.push_back('\0');
  const std::string command = ztest::Binary(ZHeaderFlags(kZCommand, 1)) +
                              ztest::Subpacket(text, kZCrcW);
  for (int i = 0; i < 1000; ++i) s.Feed(command);
  ASSERT_EQ(kNoticesPerKind, s.Machine.Io.Notices.size());
  for (const std::string& notice : s.Machine.Io.Notices) {
    EXPECT_LE(notice.size(), kNoticeMaxBytes);
  }
  EXPECT_EQ(std::vector<std::string>{"997 more notices about refused "
                                     "commands, not shown"},
            UnshownNotices(s.Machine.Io));
}

TEST(ZmodemReceiveTest, EveryHeaderInEveryPhase) {
  // Whatever header comes in whatever phase, and however often, each one
  // gets at most a short answer and the machine still ends by itself.
  const std::string data = test::Pattern(100);
  struct Phase {
    const char* What;
    std::string Setup;  // after Start
  } phases[] = {
      {"waiting for a file", ""},
      {"in a file's data",
       FileFrame("a", "100") + DataFrame(0, data.substr(0, 50), 1024, kZCrcG)},
      {"after our ZFERR", FileFrame("a", "100") +
                              DataFrame(0, data.substr(0, 50)) +
                              ztest::Binary(ZHeaderAt(kZEof, 20))},
      {"after our ZFIN", ztest::Hex(kZFin)},
  };
  const std::uint32_t positions[] = {0, 50, 100, 0xFFFFFFFFu};
  for (const Phase& phase : phases) {
    for (std::uint8_t type = kZRqInit; type <= kZStdErr; ++type) {
      for (const std::uint32_t at : positions) {
        SCOPED_TRACE(std::string(phase.What) + ", header " +
                     std::to_string(type) + " at " + std::to_string(at));
        Session s;
        Start(s.Machine, s.Now);
        s.Feed(phase.Setup);
        s.Machine.Io.Out.clear();
        const std::string header = ztest::Hex(type, at);
        for (int i = 0; i < 50; ++i) {
          s.Feed(header);
          ASSERT_LE(s.Machine.Io.Out.size(), 64u);
          s.Machine.Io.Out.clear();
        }
        for (int i = 0; i < 100 && s.Machine.Io.End == SessionEnd::Running;
             ++i) {
          ASSERT_NE(kNever, Deadline(s.Machine));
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
