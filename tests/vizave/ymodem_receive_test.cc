// ymodem_receive_test.cc - the YMODEM receiver against scripted senders,
// byte for byte: batches of odd sizes, padding cut by size, damaged, lost,
// repeated and misplaced blocks, silence, the checksum fall-back, the EOT
// handshake, cancels both ways and a sink that refuses or fails.
#include "protocol/ymodem_receive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_rig.h"
#include "ymodem_peers.h"

namespace vizave {
namespace {

using test::MemorySink;
using test::U8;
using ymodem_test::Byte;
using ymodem_test::DataBlock;
using ymodem_test::HeaderBlock;

const std::string kC = "C";
const std::string kAckS = Byte(kAck);
const std::string kNakS = Byte(kNak);
const std::string kEotS = Byte(kEot);
const std::string kCanS = Byte(kCan);
// The closing block 0: number 0 with its complement, 128 NULs and a CRC-16 that is 0 too. An empty
// name is what ends the batch.
const std::string kEndBlock =
    std::string("\x01\x00\xFF", 3) + std::string(130, '\0');

std::string CancelBytes() {
  std::string out;
  AppendYmodemCancel(out);
  return out;
}

// Plays the sender: In hands bytes to the receiver and gives back its answer, TickAt does the same
// for a moment in time, and Take empties what is waiting to be sent. Most tests call Take first,
// so that the opening 'C' does not mix with the first answer.
struct Rig : test::MachineRig<YmodemReceiver> {
  MemorySink Sink;

  Rig() {
    // The clock starts away from 0, so a deadline that forgot to add the current time would show.
    Now = 5000;
    // The receiver works on this sink through a pointer, so a Rig must stay where it was built; a
    // copy's machine would still write to the first sink.
    InitYmodemReceiver(Machine, &Sink);
    Start(Machine, Now);
  }
  // Block 0 for `name` of `size` bytes, taken.
  void Open(const std::string& name, std::size_t size) {
    // The time is octal: "14" arrives as 12 seconds, which the batch test checks.
    const std::string fields =
        name + std::string(1, '\0') + std::to_string(size) + " 14 100644";
    // The ACK takes the header and the 'C' asks for the data. A failed ASSERT leaves just this
    // helper, not the test that called it, so later failures in that test may stem from here.
    ASSERT_EQ(kAckS + kC, In(HeaderBlock(fields)));
  }
};

TEST(YmodemReceiveTest, StartsWithC) {
  Rig rig;
  EXPECT_EQ(kC, rig.Take());
  EXPECT_EQ(5000 + kYmodemRequestEveryMillis, Deadline(rig.Machine));
}

TEST(YmodemReceiveTest, BatchOfOddSizes) {
  // Each file and the blocks its sender cuts it into.
  struct Case {
    std::size_t Size;
    std::vector<std::size_t> Blocks;
  } cases[] = {
      {0, {}},
      {1, {128}},
      {127, {128}},
      {128, {128}},
      {129, {1024}},
      {300, {128, 128, 128}},  // a sender of 128-byte blocks only
      {1024, {1024}},
      {1025, {1024, 128}},
      {2048, {1024, 1024}},
      {1500, {128, 1024, 1024}},  // mixed, the last mostly padding
  };
  // One receiver serves the whole batch, so anything left over from one file, such as the block
  // number or the offset, would spoil the next.
  Rig rig;
  rig.Take();
  std::vector<std::string> contents;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // The content ends in the pad byte itself, so a receiver that trimmed trailing 0x1A instead of
    // counting bytes would lose real data.
    const std::string content = ymodem_test::Content(cases[i].Size, 11 + i);
    contents.push_back(content);
    rig.Now += 100;
    rig.Open("f" + std::to_string(i), content.size());
    std::size_t offset = 0;
    for (std::size_t n = 0; n < cases[i].Blocks.size(); ++n) {
      // The last block may hold less than its size: 1500 bytes go as 128 + 1024 + 348, the rest of
      // the third block being padding.
      const std::size_t take =
          std::min(cases[i].Blocks[n], content.size() - offset);
      rig.Now += 10;
      // Data blocks are numbered from 1 again in each file, as number 0 belongs to the header.
      ASSERT_EQ(kAckS, rig.In(DataBlock(static_cast<std::uint8_t>(n + 1),
                                        content.substr(offset, take),
                                        cases[i].Blocks[n])));
      offset += take;
      // The offset counts file bytes without padding: 129 bytes sent in one 1024-byte block move
      // it to 129.
      EXPECT_EQ(offset, rig.Machine.Io.FileOffset);
    }
    // The first EOT is answered with NAK, because a lone EOT byte could be noise. The second one
    // closes the file.
    ASSERT_EQ(kNakS, rig.In(kEotS));
    ASSERT_EQ(kAckS + kC, rig.In(kEotS));  // and at once the next request
  }
  EXPECT_EQ(kAckS, rig.In(kEndBlock));
  EXPECT_EQ(SessionEnd::Complete, rig.Machine.Io.End);
  ASSERT_EQ(std::size(cases), rig.Sink.Files.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const test::SunkFile& file = rig.Sink.Files[i];
    EXPECT_EQ("f" + std::to_string(i), file.Offer.Name);
    EXPECT_EQ(cases[i].Size, file.Offer.Bytes);
    EXPECT_EQ(12, file.Offer.ModifiedSeconds);
    EXPECT_EQ(0100644u, file.Offer.Mode);
    EXPECT_EQ(contents[i], file.Data) << i;
    EXPECT_TRUE(file.Ended && file.Complete) << i;
  }
  // The Ended events must come in file order, one per file, with the true size and not the padded
  // one.
  std::size_t ended = 0;
  for (const FileEvent& e : rig.Machine.Io.Events) {
    if (e.Kind != EventKind::Ended) continue;
    EXPECT_EQ(ended, e.Index);
    EXPECT_EQ(FileEnd::Delivered, e.End);
    EXPECT_EQ(cases[ended].Size, e.Bytes);
    ++ended;
  }
  EXPECT_EQ(std::size(cases), ended);
}

TEST(YmodemReceiveTest, PaddingAndSize) {
  // Six bytes, of which the last two equal the pad byte: just the announced size can tell them
  // from the 122 that follow.
  const std::string data = "data\x1A\x1A";
  struct Case {
    const char* What;
    std::string Fields;  // block 0 after the name's NUL
    std::vector<std::string> Blocks;
    std::string Stored;
    FileEnd End;
  } cases[] = {
      {"size cuts the padding",
       "6",
       {DataBlock(1, data, 128)},
       data,
       FileEnd::Delivered},
      {"no size keeps the padding",
       "",
       {DataBlock(1, data, 128)},
       data + std::string(122, '\x1A'),
       FileEnd::Delivered},
      {"nothing past the size",
       "3",
       {DataBlock(1, data, 128), DataBlock(2, "more", 128)},
       "dat",
       FileEnd::Delivered},
      {"announced 0", "0", {DataBlock(1, data, 128)}, "", FileEnd::Delivered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Rig rig;
    rig.Take();
    ASSERT_EQ(kAckS + kC,
              rig.In(HeaderBlock("x" + std::string(1, '\0') + c.Fields)));
    // Blocks past the announced size are still ACKed, so the sender can go on to its EOT; their
    // bytes are dropped.
    for (const std::string& block : c.Blocks) {
      ASSERT_EQ(kAckS, rig.In(block));
    }
    rig.In(kEotS);
    EXPECT_EQ(kAckS + kC, rig.In(kEotS));
    ASSERT_EQ(1u, rig.Sink.Files.size());
    EXPECT_EQ(c.Stored, rig.Sink.Files[0].Data);
    EXPECT_EQ(c.End == FileEnd::Delivered, rig.Sink.Files[0].Complete);
    EXPECT_EQ(c.End, rig.Machine.Io.Events.back().End);
    EXPECT_EQ(SessionEnd::Running, rig.Machine.Io.End);  // the batch goes on
  }
  {
    // Its EOT is never confirmed: the file is not whole, and YMODEM can
    // only cancel.
    SCOPED_TRACE("fewer bytes than announced");
    Rig rig;
    rig.Take();
    // 200 bytes are announced and one block brings 128 at most, so 72 are lacking when the EOT is
    // repeated.
    rig.In(HeaderBlock("x" + std::string(1, '\0') + "200"));
    rig.In(DataBlock(1, data, 128));
    rig.In(kEotS);
    EXPECT_EQ(CancelBytes(), rig.In(kEotS));
    EXPECT_FALSE(rig.Sink.Files[0].Complete);
    EXPECT_EQ(FileEnd::Failed, rig.Machine.Io.Events.back().End);
    EXPECT_EQ(SessionEnd::Failed, rig.Machine.Io.End);
  }
}

TEST(YmodemReceiveTest, DamagedAndLostBlocks) {
  const std::string one = DataBlock(1, std::string(1024, 'a'), 1024);
  const std::string two = DataBlock(2, std::string(1024, 'b'), 1024);
  std::string badCrc = two;
  // One bit flipped in the data, behind an intact head: just the CRC can notice it.
  badCrc[600] ^= 0x10;
  std::string badNumber = two;
  // The complement of 2 is 0xFD, so the head contradicts itself.
  badNumber[2] = 0;
  std::string doubled = two;
  // The frame is now one byte longer than the 1029 the receiver waits for, so the check fails and
  // one byte is left over.
  doubled.insert(700, 1, doubled[700]);
  struct Case {
    const char* What;
    std::string Damaged;   // in place of block 2
    std::int64_t QuietAt;  // when the NAK is due
  } cases[] = {
      {"bad CRC", badCrc, 1000},
      {"bad complement", badNumber, 1000},
      {"lost byte", two.substr(0, 500) + two.substr(501), 1000},
      {"lost tail", two.substr(0, 900), 1000},
      // The byte too many is dropped by the purge after the bad frame.
      {"doubled byte", doubled, 1000},
      // Garbage after a bad frame keeps the purge going.
      {"bad CRC then noise", badCrc + "\x01\x02zz", 1000},
      // Nothing may follow a block before our answer: a good check with
      // bytes behind it is a frame cut in the wrong place.
      {"good block with a byte behind it", two + "z", 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Rig rig;
    rig.Take();
    rig.Open("f", 2048);
    ASSERT_EQ(kAckS, rig.In(one));
    // Remembered to show that neither the damaged block nor the NAK counts as progress.
    const std::int64_t advanced = rig.Machine.Io.AdvancedAt;
    const std::int64_t at = rig.Now;
    // No answer yet: an immediate NAK could cross with the rest of the damaged frame, and those
    // bytes would be taken for the start of the new copy.
    ASSERT_EQ("", rig.In(c.Damaged));
    EXPECT_EQ("", rig.TickAt(at + c.QuietAt - 1));
    EXPECT_EQ(kNakS, rig.TickAt(at + c.QuietAt));
    EXPECT_EQ(advanced, rig.Machine.Io.AdvancedAt);
    // The good copy is accepted under the same number, and the content check below shows that
    // nothing of the damaged one was stored.
    EXPECT_EQ(kAckS, rig.In(two));
    EXPECT_EQ(std::string(1024, 'a') + std::string(1024, 'b'),
              rig.Sink.Files[0].Data);
  }
}

TEST(YmodemReceiveTest, PurgeLastsUntilTheLineIsQuiet) {
  Rig rig;
  rig.Take();
  rig.Open("f", 100);
  std::string bad = DataBlock(1, "x", 128);
  bad[10] ^= 1;
  rig.In(bad);
  const std::int64_t at = rig.Now;
  rig.Now = at + 800;
  // These bytes restart the quiet time: noise at 800 moves the NAK from 1000 to 1800.
  rig.In("noise");
  EXPECT_EQ("", rig.TickAt(at + 1000));
  EXPECT_EQ(kNakS, rig.TickAt(at + 1800));
}

TEST(YmodemReceiveTest, RepeatedAndMisplacedBlocks) {
  const std::string one = DataBlock(1, std::string(1024, 'a'), 1024);
  const std::string two = DataBlock(2, std::string(1024, 'b'), 1024);
  {
    SCOPED_TRACE("a repeated block is ACKed and dropped");
    Rig rig;
    rig.Take();
    rig.Open("f", 2048);
    rig.In(one);
    const std::int64_t advanced = rig.Machine.Io.AdvancedAt;
    // The clock moves on, so a repeated block wrongly counted as progress would change AdvancedAt.
    rig.Now += 50;
    // A repeat means that the sender missed our ACK. Without a new ACK it would send the block for
    // ever, and storing it again would make the file 3072 bytes instead of 2048.
    EXPECT_EQ(kAckS, rig.In(one));
    EXPECT_EQ(advanced, rig.Machine.Io.AdvancedAt);
    EXPECT_EQ(kAckS, rig.In(two));
    EXPECT_EQ(2048u, rig.Sink.Files[0].Data.size());
  }
  {
    SCOPED_TRACE("a repeated block 0 is ACKed and the data asked for again");
    Rig rig;
    rig.Take();
    rig.Open("f", 10);
    // Name, NUL and fields make 14 bytes. The literal is split because "\0" followed by "10" would
    // be the one escape \010.
    EXPECT_EQ(kAckS + kC, rig.In(HeaderBlock(std::string("f\0"
                                                         "10 14 100644",
                                                         14))));
    EXPECT_EQ(1u, rig.Sink.Files.size());
  }
  {
    SCOPED_TRACE("a block out of order cancels the batch");
    Rig rig;
    rig.Take();
    rig.Open("f", 4096);
    rig.In(one);
    // Block 2 was due. A NAK would bring back the block sent last, not the lost one, so the gap
    // cannot be closed and the batch has to stop.
    EXPECT_EQ(CancelBytes(), rig.In(DataBlock(3, "c", 1024)));
    EXPECT_EQ(SessionEnd::Failed, rig.Machine.Io.End);
    EXPECT_EQ(FileEnd::Failed, rig.Machine.Io.Events.back().End);
    EXPECT_TRUE(rig.Sink.Files[0].Ended);
    EXPECT_FALSE(rig.Sink.Files[0].Complete);
  }
  {
    SCOPED_TRACE("a data block where block 0 belongs cancels");
    Rig rig;
    rig.Take();
    // No file is open at this point, so the data has nowhere to go.
    EXPECT_EQ(CancelBytes(), rig.In(one));
    EXPECT_EQ(SessionEnd::Failed, rig.Machine.Io.End);
  }
  {
    SCOPED_TRACE("the same block without end gives up");
    Rig rig;
    rig.Take();
    rig.Open("f", 4096);
    rig.In(one);
    std::string out;
    // Just the last answer is kept: the earlier repeats are ACKed, and the one that uses up the
    // tries brings the cancel.
    for (int i = 0; i < kYmodemReceiveTries; ++i) out = rig.In(one);
    EXPECT_EQ(CancelBytes(), out);
    EXPECT_EQ(SessionEnd::Failed, rig.Machine.Io.End);
  }
}

TEST(YmodemReceiveTest, SilentSenderBeforeTheFirstFile) {
  Rig rig;
  std::string requests = rig.Take();
  std::int64_t at = rig.Now;
  // The 'C' sent at the start is the first try, so the loop adds the remaining ones.
  for (int i = 1; i < kYmodemFirstHeaderTries; ++i) {
    at += kYmodemRequestEveryMillis;
    // One millisecond early there must be silence, which pins the interval exactly.
    ASSERT_EQ("", rig.TickAt(at - 1));
    requests += rig.TickAt(at);
  }
  // Ten 'C', then ten NAKs asking for checksums.
  EXPECT_EQ(std::string(10, 'C') + std::string(10, '\x15'), requests);
  EXPECT_EQ(CancelBytes(), rig.TickAt(at + kYmodemRequestEveryMillis));
  EXPECT_EQ(SessionEnd::Failed, rig.Machine.Io.End);
  EXPECT_EQ(2u, rig.Machine.Io.Notices.size());
}

TEST(YmodemReceiveTest, ChecksumFallBack) {
  Rig rig;
  rig.Take();
  // Ten timeouts: the first nine bring the count of 'C' to ten, and the tenth sends the first NAK,
  // the request for checksums.
  for (int i = 1; i <= 10; ++i) rig.TickAt(5000 + i * 3000);
  const YmodemCheck sum = YmodemCheck::Checksum;
  // In checksum mode NAK takes the place of 'C', so the answer to a header is ACK and NAK.
  EXPECT_EQ(kAckS + kNakS, rig.In(HeaderBlock(std::string("s\0"
                                                          "5",
                                                          3),
                                              sum)));
  EXPECT_EQ(kAckS, rig.In(DataBlock(1, "hello", 128, sum)));
  EXPECT_EQ(kNakS, rig.In(kEotS));
  // The NAK here asks for the next header; the one before it answered the first EOT. The byte is
  // the same and just its position tells them apart.
  EXPECT_EQ(kAckS + kNakS, rig.In(kEotS));
  EXPECT_EQ("hello", rig.Sink.Files[0].Data);
  std::string end;
  AppendYmodemBlock(end, 0, nullptr, 0, 128, 0, sum);
  EXPECT_EQ(kAckS, rig.In(end));
  EXPECT_EQ(SessionEnd::Complete, rig.Machine.Io.End);
}

TEST(YmodemReceiveTest, SilentSenderMidFile) {
  Rig rig;
  rig.Take();
  rig.Open("f", 5000);
  // Before the first data block the request is 'C', every 3 seconds.
  std::int64_t at = rig.Now + kYmodemRequestEveryMillis;
  EXPECT_EQ(kC, rig.TickAt(at));
  // The first data block ends the 'C' requests. From here a timeout sends NAK and follows the
  // block wait, counted from this moment.
  rig.In(DataBlock(1, std::string(1024, 'a'), 1024));
  std::string naks;
  for (int i = 1; i < kYmodemReceiveTries; ++i) {
    at += kYmodemBlockWaitMillis;
    ASSERT_EQ("", rig.TickAt(at - 1));
    naks += rig.TickAt(at);
  }
  // Nine NAKs, and the tenth silent wait gives up.
  EXPECT_EQ(std::string(9, '\x15'), naks);
  EXPECT_EQ(CancelBytes(), rig.TickAt(at + kYmodemBlockWaitMillis));
  EXPECT_EQ(SessionEnd::Failed, rig.Machine.Io.End);
  EXPECT_EQ(FileEnd::Failed, rig.Machine.Io.Events.back().End);
  // The event reports what was stored before the silence, not the 5000 bytes announced.
  EXPECT_EQ(1024u, rig.Machine.Io.Events.back().Bytes);
}

TEST(YmodemReceiveTest, TimerWaitsWhileOurBytesAreUnsent) {
  MemorySink sink;
  // The machine is driven without the rig, because the test needs the first 'C' to stay in the
  // output.
  YmodemReceiver r;
  InitYmodemReceiver(r, &sink);
  Start(r, 0);
  Tick(r, kYmodemRequestEveryMillis);
  EXPECT_EQ(kC, r.Io.Out);  // the first 'C' has not left: no second one
  // The timer is still set again, from 3000 to 6000, so the request is put off and not lost.
  EXPECT_EQ(2 * kYmodemRequestEveryMillis, Deadline(r));
}

TEST(YmodemReceiveTest, EotHandshake) {
  const std::string last = DataBlock(1, "abc", 128);
  {
    SCOPED_TRACE("an EOT that was noise: the block comes again");
    Rig rig;
    rig.Take();
    rig.Open("f", 3);
    rig.In(last);
    EXPECT_EQ(kNakS, rig.In(kEotS));
    EXPECT_EQ(kAckS, rig.In(last));   // the sender took our NAK for its block
    // The block in between must clear the memory of the first EOT; otherwise this one would count
    // as the second and close the file early.
    EXPECT_EQ(kNakS, rig.In(kEotS));  // so this EOT is a first one again
    EXPECT_EQ(kAckS + kC, rig.In(kEotS));
    EXPECT_EQ(FileEnd::Delivered, rig.Machine.Io.Events.back().End);
  }
  {
    SCOPED_TRACE("the second EOT lost: NAK again after the wait");
    Rig rig;
    rig.Take();
    rig.Open("f", 3);
    rig.In(last);
    rig.In(kEotS);
    EXPECT_EQ(kNakS, rig.TickAt(rig.Now + kYmodemBlockWaitMillis));
    EXPECT_EQ(kAckS + kC, rig.In(kEotS));
  }
  {
    SCOPED_TRACE("our ACK of the EOT lost: its EOT again is ACKed again");
    Rig rig;
    rig.Take();
    rig.Open("f", 3);
    rig.In(last);
    rig.In(kEotS);
    rig.In(kEotS);
    // The file is closed and the receiver waits for a header, yet it has to remember the EOT.
    // Staying silent would leave the sender repeating it.
    EXPECT_EQ(kAckS + kC, rig.In(kEotS));
    // The sink was told of the end once, although the EOT was confirmed twice.
    EXPECT_EQ(1, rig.Sink.Ends);
    EXPECT_EQ(kAckS, rig.In(kEndBlock));
    EXPECT_EQ(SessionEnd::Complete, rig.Machine.Io.End);
  }
  {
    SCOPED_TRACE("an EOT before any file is noise");
    Rig rig;
    rig.Take();
    // With no file open there is nothing to confirm, so the EOT gets neither NAK nor ACK.
    EXPECT_EQ("", rig.In(kEotS));
  }
}

TEST(YmodemReceiveTest, Cancels) {
  std::string withCans(1024, 'd');
  // Four data bytes are replaced by four CANs, so the length stays 1024.
  withCans.replace(10, 4, kCanS + kCanS + kCanS + kCanS);
  {
    SCOPED_TRACE("CAN CAN inside a block is data");
    Rig rig;
    rig.Take();
    rig.Open("f", 1024);
    EXPECT_EQ(kAckS, rig.In(DataBlock(1, withCans, 1024)));
    EXPECT_EQ(withCans, rig.Sink.Files[0].Data);
  }
  struct Case {
    const char* What;
    std::string Peer;
    bool Ours;
    SessionEnd End;
  } cases[] = {
      {"the sender's cancel", kCanS + kCanS, false, SessionEnd::PeerCancelled},
      {"our cancel", "", true, SessionEnd::WeCancelled},
      {"our cancel mid-block", DataBlock(2, "x", 1024).substr(0, 500), true,
       SessionEnd::WeCancelled},
      {"a lone CAN is noise", kCanS + kEotS + kCanS, false,
       SessionEnd::Running},
      // Noise starts a purge: what follows may be the data of a block
      // whose start byte was hit, so its CAN bytes are not read.
      {"CANs behind noise are purged", "x" + kCanS + kCanS, false,
       SessionEnd::Running},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Rig rig;
    rig.Take();
    rig.Open("f", 5000);
    // One whole block is stored first, so the cut-short file must report 1024 bytes, without what
    // the unfinished block 2 brought.
    rig.In(DataBlock(1, withCans, 1024));
    rig.In(c.Peer);
    if (c.Ours) {
      Cancel(rig.Machine, rig.Now);
      EXPECT_EQ(CancelBytes(), rig.Take());
    }
    EXPECT_EQ(c.End, rig.Machine.Io.End);
    if (c.End == SessionEnd::Running) continue;
    EXPECT_EQ(FileEnd::CutShort, rig.Machine.Io.Events.back().End);
    EXPECT_EQ(1024u, rig.Machine.Io.Events.back().Bytes);
    EXPECT_TRUE(rig.Sink.Files[0].Ended);
    EXPECT_FALSE(rig.Sink.Files[0].Complete);
    // Cancelling a session that has ended sends nothing more and does not end the file in the sink
    // a second time.
    Cancel(rig.Machine, rig.Now);
    EXPECT_EQ("", rig.Take());
    EXPECT_EQ(1, rig.Sink.Ends);
  }
  {
    SCOPED_TRACE("a good block of nothing but CAN is data");
    Rig rig;
    rig.Take();
    rig.Open("f", 2048);
    const std::string cans(1024, '\x18');
    // A frame with a good check is judged before its bytes are searched for a cancel; otherwise
    // such a file could not be received.
    EXPECT_EQ(kAckS, rig.In(DataBlock(1, cans, 1024)));
    EXPECT_EQ(kAckS, rig.In(DataBlock(2, cans, 1024)));
    EXPECT_EQ(SessionEnd::Running, rig.Machine.Io.End);
    EXPECT_EQ(cans + cans, rig.Sink.Files[0].Data);
  }
  // A sender stopped in the middle of a block sends its cancel there: the
  // frame fails (or never ends), and the run of CAN in it is the cancel.
  const std::string stopped = DataBlock(2, "x", 1024).substr(0, 300) +
                              std::string(10, '\x18') + std::string(10, '\x08');
  for (const bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "the cancel fills the frame" : "cut short");
    Rig rig;
    rig.Take();
    rig.Open("f", 5000);
    rig.In(DataBlock(1, withCans, 1024));
    std::string in = stopped;
    // The 320 bytes of the stopped block do not fill a 1029-byte frame. The extra backspaces do,
    // so the check fails at once and the CAN run is found without waiting.
    if (complete) in += std::string(2000, '\x08');
    rig.In(in);
    // The unfinished frame is given up once the line is quiet, and its bytes are searched then.
    if (!complete) rig.TickAt(rig.Now + kYmodemQuietMillis);
    EXPECT_EQ(SessionEnd::PeerCancelled, rig.Machine.Io.End);
    EXPECT_EQ(FileEnd::CutShort, rig.Machine.Io.Events.back().End);
  }
  {
    SCOPED_TRACE("a cancel's run behind noise");
    Rig rig;
    rig.Take();
    rig.Open("f", 5000);
    rig.In(DataBlock(1, withCans, 1024));
    // Eight CANs in a row count even during a purge, whereas the two in the table above do not: a
    // pair may well be data, a long run hardly.
    rig.In("x" + std::string(8, '\x18'));
    EXPECT_EQ(SessionEnd::PeerCancelled, rig.Machine.Io.End);
  }
  {
    SCOPED_TRACE("cancel between files: no file in flight");
    Rig rig;
    rig.Take();
    rig.In(kCanS + kCanS);
    EXPECT_EQ(SessionEnd::PeerCancelled, rig.Machine.Io.End);
    EXPECT_TRUE(rig.Machine.Io.Events.empty());
  }
}

TEST(YmodemReceiveTest, SinkRefusesOrFails) {
  {
    SCOPED_TRACE("refused: the batch is cancelled");
    Rig rig;
    rig.Take();
    rig.Sink.Refuse = {"no"};
    EXPECT_EQ(CancelBytes(), rig.In(HeaderBlock(std::string("no\0"
                                                            "5",
                                                            4))));
    EXPECT_EQ(FileEnd::Refused, rig.Machine.Io.Events.back().End);
    EXPECT_EQ(SessionEnd::Failed, rig.Machine.Io.End);
    // A refused file was never opened in the sink, so there is none to end.
    EXPECT_EQ(0, rig.Sink.Ends);
  }
  {
    SCOPED_TRACE("a write that fails");
    Rig rig;
    rig.Take();
    // The first 1024 bytes stay below the limit and the second block would reach 2048, so the
    // failure comes in the middle of the file.
    rig.Sink.FailWriteAfter = 1500;
    rig.Open("f", 3000);
    EXPECT_EQ(kAckS, rig.In(DataBlock(1, std::string(1024, 'a'), 1024)));
    // The block itself is good, but an ACK would tell the sender that it was kept.
    EXPECT_EQ(CancelBytes(),
              rig.In(DataBlock(2, std::string(1024, 'a'), 1024)));
    EXPECT_EQ(FileEnd::Failed, rig.Machine.Io.Events.back().End);
    EXPECT_EQ(SessionEnd::Failed, rig.Machine.Io.End);
    EXPECT_EQ(1, rig.Sink.Ends);
  }
  {
    // The store could not keep it (disk full, no name): its EOT is never
    // ACKed, so the sender does not take it as delivered.
    SCOPED_TRACE("a file the sink cannot keep: cancelled, not confirmed");
    Rig rig;
    rig.Take();
    rig.Sink.FailEnd = true;
    rig.Open("f", 1);
    rig.In(DataBlock(1, "z", 128));
    // Up to here all looks normal; the sink fails when the second EOT closes the file.
    rig.In(kEotS);
    EXPECT_EQ(CancelBytes(), rig.In(kEotS));
    EXPECT_EQ(FileEnd::Failed, rig.Machine.Io.Events.back().End);
    EXPECT_EQ(SessionEnd::Failed, rig.Machine.Io.End);
  }
}

TEST(YmodemReceiveTest, NamesComeExactlyAsSent) {
  // Path parts, control bytes and bytes above 0x7F must reach the sink unchanged: the receiver
  // does not clean names, so the sink has to deal with them.
  const std::string odd = "../dir/\x01name with blanks\x7F\xFF";
  const std::string longName(900, 'n');  // needs a 1024-byte block 0
  for (const std::string& name : {odd, longName}) {
    Rig rig;
    rig.Take();
    // Two literals, because "\0" followed by "7" in one would be the single character \07.
    const std::string block = HeaderBlock(name + std::string("\0"
                                                             "7",
                                                             2));
    // A frame adds 3 bytes of head and 2 of CRC to the 128 or 1024 bytes of the block.
    EXPECT_EQ(name.size() > 120 ? 1029u : 133u, block.size());
    EXPECT_EQ(kAckS + kC, rig.In(block));
    EXPECT_EQ(name, rig.Sink.Files[0].Offer.Name);
    EXPECT_EQ(name, rig.Machine.Io.Events[0].Name);
    EXPECT_EQ(7u, rig.Machine.Io.Events[0].Bytes);
  }
}

TEST(YmodemReceiveTest, DamagedHeaderIsAskedForAgain) {
  std::string header =
      HeaderBlock(std::string("f\0"
                              "1",
                              3));
  struct Case {
    const char* What;
    std::size_t At;  // byte to damage
    std::string Answer;
  } cases[] = {
      // Number 0 and its complement: the sender waits for our answer.
      {"damaged data", 20, kNakS},
      // No sane number: noise, or a sender that has not started.
      {"damaged number", 1, kC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Rig rig;
    rig.Take();
    std::string bad = header;
    // Byte 20 lies in the padding, so the number stays readable and just the CRC fails. Byte 1 is
    // the number: 0 becomes 0x40, which no longer matches its complement 0xFF.
    bad[c.At] ^= 0x40;
    rig.In(bad);
    EXPECT_EQ(c.Answer, rig.TickAt(rig.Now + kYmodemQuietMillis));
    // After either answer the receiver still waits for block 0 and takes the undamaged copy.
    EXPECT_EQ(kAckS + kC, rig.In(header));
  }
}

TEST(YmodemReceiveTest, OnlyNewFileDataMovesTheTransferOn) {
  // Block 0 is not progress, nor are blocks of a file announced as 0
  // bytes (all of them padding); 1 KiB stored is, and the rest of a
  // shorter file at its EOT.
  struct Case {
    const char* What;
    std::size_t Size;
    std::string Block;
    bool Moves;
  } cases[] = {
      {"a block of a 0-byte file", 0,
       DataBlock(1, std::string(1024, 'a'), 1024), false},
      {"128 bytes of a 2048-byte file", 2048,
       DataBlock(1, std::string(128, 'a'), 128), false},
      {"1024 bytes of a 2048-byte file", 2048,
       DataBlock(1, std::string(1024, 'a'), 1024), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Rig rig;
    rig.Take();
    // The moment the receiver was started, from which AdvancedAt must not move until file data
    // counts.
    const std::int64_t started = rig.Now;
    rig.Now += 100;
    rig.Open("f", c.Size);
    EXPECT_EQ(started, rig.Machine.Io.AdvancedAt);
    rig.Now += 100;
    ASSERT_EQ(kAckS, rig.In(c.Block));
    // 128 bytes are stored but stay below the 1 KiB step, so the time remains that of the start.
    EXPECT_EQ(c.Moves ? rig.Now : started, rig.Machine.Io.AdvancedAt);
  }
  Rig rig;
  rig.Take();
  rig.Open("f", 100);
  rig.In(DataBlock(1, std::string(100, 'a'), 128));
  rig.In(kEotS);
  // The 100 bytes alone did not count as progress. The clock moves between the two EOTs, so the
  // check shows that the confirming one does.
  rig.Now += 100;
  rig.In(kEotS);
  EXPECT_EQ(rig.Now, rig.Machine.Io.AdvancedAt);
}

}  // namespace
}  // namespace vizave
