// ymodem_loopback_test.cc - our YMODEM sender against our receiver in
// memory, over a clean line and over a seeded line that flips bits, loses
// a burst or doubles bytes. Whatever the line does, a file is Delivered
// only with its exact content, and the session ends in bounded time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "protocol/ymodem_receive.h"
#include "protocol/ymodem_send.h"
#include "ymodem_peers.h"

namespace vizave {
namespace {

using ymodem_test::MemorySink;
using ymodem_test::MemorySource;
using ymodem_test::U8;

// What one direction of the line does to the bytes it carries.
struct Faults {
  std::uint32_t FlipOneIn = 0;    ///< a random bit flipped, one byte in N
  std::uint32_t DoubleOneIn = 0;  ///< a byte sent twice, one in N
  std::uint64_t LoseFrom = 0;     ///< first byte of a lost burst
  std::uint64_t LoseBytes = 0;    ///< its length (0: none)
};

// One direction of a line: deterministic for a seed (std::mt19937's
// output is fixed by the standard; no distribution is used).
struct Line {
  Faults F;
  std::mt19937 Random;
  std::uint64_t Carried = 0;

  std::string Pass(const std::string& in) {
    std::string out;
    for (const char c : in) {
      const std::uint64_t at = Carried++;
      if (F.LoseBytes != 0 && at >= F.LoseFrom &&
          at < F.LoseFrom + F.LoseBytes) {
        continue;
      }
      char byte = c;
      if (F.FlipOneIn != 0 && Random() % F.FlipOneIn == 0) {
        byte = static_cast<char>(byte ^ (1 << (Random() % 8)));
      }
      out.push_back(byte);
      if (F.DoubleOneIn != 0 && Random() % F.DoubleOneIn == 0) {
        out.push_back(byte);
      }
    }
    return out;
  }
};

struct Outcome {
  bool Ended = false;  // both sides ended in time
  SessionEnd SenderEnd = SessionEnd::Running;
  SessionEnd ReceiverEnd = SessionEnd::Running;
  std::vector<FileEnd> SenderFiles;  // the last end per file, or CutShort
  MemorySink Sink;
};

const std::vector<std::size_t> kSizes = {0,    1,    127,  128,
                                         1023, 1024, 1025, 100000};

Outcome RunSession(const std::vector<std::string>& contents, Faults toReceiver,
                   Faults toSender, std::uint32_t seed) {
  MemorySource source;
  source.Contents = contents;
  std::vector<OutgoingFile> files;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    OutgoingFile file;
    file.Name = "file" + std::to_string(i);
    file.Bytes = contents[i].size();
    files.push_back(file);
  }
  Outcome outcome;
  YmodemSender sender;
  YmodemReceiver receiver;
  InitYmodemSender(sender, files, &source);
  InitYmodemReceiver(receiver, &outcome.Sink);
  Line down{toReceiver, std::mt19937(seed), 0};
  Line up{toSender, std::mt19937(seed * 7 + 1), 0};

  std::int64_t now = 0;
  Start(receiver, now);
  Start(sender, now);
  for (int step = 0; step < 200000; ++step) {
    Produce(sender, 4096, now);
    bool moved = false;
    if (!sender.Io.Out.empty()) {
      const std::string bytes = down.Pass(sender.Io.Out);
      sender.Io.Out.clear();
      Input(receiver, U8(bytes), bytes.size(), now);
      moved = true;
    }
    if (!receiver.Io.Out.empty()) {
      const std::string bytes = up.Pass(receiver.Io.Out);
      receiver.Io.Out.clear();
      Input(sender, U8(bytes), bytes.size(), now);
      moved = true;
    }
    if (sender.Io.End != SessionEnd::Running &&
        receiver.Io.End != SessionEnd::Running && sender.Io.Out.empty() &&
        receiver.Io.Out.empty()) {
      outcome.Ended = true;
      break;
    }
    if (moved) {
      now += 5;
    } else {
      const std::int64_t next = std::min(Deadline(sender), Deadline(receiver));
      if (next == kNever) break;  // nobody waits for anything: a hang
      now = std::max(now, next);
    }
    Tick(sender, now);
    Tick(receiver, now);
  }
  outcome.SenderEnd = sender.Io.End;
  outcome.ReceiverEnd = receiver.Io.End;
  outcome.SenderFiles.assign(contents.size(), FileEnd::CutShort);
  for (const FileEvent& e : sender.Io.Events) {
    if (e.Kind == EventKind::Ended) outcome.SenderFiles[e.Index] = e.End;
  }
  // Each Ended event of the receiver matches what its sink was told.
  std::size_t ended = 0;
  for (const FileEvent& e : receiver.Io.Events) {
    if (e.Kind != EventKind::Ended) continue;
    EXPECT_LT(e.Index, outcome.Sink.Files.size());
    if (e.End == FileEnd::Delivered) {
      EXPECT_TRUE(outcome.Sink.Files[e.Index].Complete);
    }
    ++ended;
  }
  EXPECT_LE(ended, outcome.Sink.Files.size());
  return outcome;
}

std::vector<std::string> Contents() {
  std::vector<std::string> contents;
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    contents.push_back(ymodem_test::Content(kSizes[i], 100 + i));
  }
  return contents;
}

TEST(YmodemLoopbackTest, CleanLineDeliversEveryFile) {
  const std::vector<std::string> contents = Contents();
  const Outcome outcome = RunSession(contents, {}, {}, 1);
  ASSERT_TRUE(outcome.Ended);
  EXPECT_EQ(SessionEnd::Complete, outcome.SenderEnd);
  EXPECT_EQ(SessionEnd::Complete, outcome.ReceiverEnd);
  ASSERT_EQ(contents.size(), outcome.Sink.Files.size());
  for (std::size_t i = 0; i < contents.size(); ++i) {
    EXPECT_EQ(FileEnd::Delivered, outcome.SenderFiles[i]) << i;
    EXPECT_EQ("file" + std::to_string(i), outcome.Sink.Files[i].Info.Name);
    EXPECT_TRUE(outcome.Sink.Files[i].Complete) << i;
    EXPECT_EQ(contents[i], outcome.Sink.Files[i].Data) << i;
  }
}

// Twenty seeds of each line. CRC-16 lets about one garbled block in 65536
// through, so the damage here stays at a few thousand bad frames in all;
// a sweep of 400 seeds of each (3200 sessions) passed as well.
TEST(YmodemLoopbackTest, FaultyLineNeverDeliversWrongContent) {
  struct Case {
    const char* What;
    Faults Down;    // sender to receiver
    Faults Up;      // receiver to sender
    bool Recovers;  // mild enough that every session must complete
  } cases[] = {
      {"rare bit flips, data", {5000, 0, 0, 0}, {}, true},
      {"frequent bit flips, data", {700, 0, 0, 0}, {}, false},
      {"bit flips both ways", {3000, 0, 0, 0}, {40, 0, 0, 0}, true},
      {"lost burst, data", {0, 0, 20000, 300}, {}, true},
      {"lost burst, answers", {}, {0, 0, 30, 5}, true},
      {"doubled bytes", {0, 20000, 0, 0}, {0, 50, 0, 0}, true},
      {"many doubled bytes", {0, 1500, 0, 0}, {0, 50, 0, 0}, false},
      {"everything", {2500, 2500, 50000, 40}, {60, 60, 20, 2}, false},
  };
  const std::vector<std::string> contents = Contents();
  for (const Case& c : cases) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(std::string(c.What) + ", seed " + std::to_string(seed));
      const Outcome outcome = RunSession(contents, c.Down, c.Up, seed);
      ASSERT_TRUE(outcome.Ended);
      std::size_t delivered = 0;
      for (std::size_t i = 0; i < outcome.Sink.Files.size(); ++i) {
        const ymodem_test::SunkFile& file = outcome.Sink.Files[i];
        // Names and their files arrive in order, one each.
        ASSERT_EQ("file" + std::to_string(i), file.Info.Name);
        if (file.Complete) {
          EXPECT_TRUE(contents[i] == file.Data) << i;
          ++delivered;
        } else {
          // What was stored is a true prefix: in order, each byte once.
          EXPECT_TRUE(contents[i].compare(0, file.Data.size(), file.Data) == 0)
              << i;
        }
      }
      for (std::size_t i = 0; i < contents.size(); ++i) {
        // The sender claims a file only when it arrived whole.
        if (outcome.SenderFiles[i] != FileEnd::Delivered) continue;
        ASSERT_LT(i, outcome.Sink.Files.size());
        EXPECT_TRUE(outcome.Sink.Files[i].Complete) << i;
        EXPECT_TRUE(contents[i] == outcome.Sink.Files[i].Data) << i;
      }
      if (c.Recovers) {
        // Every file gets through. The sender may still end Failed: when
        // the ACK of the closing block is lost, the receiver has already
        // finished and nothing answers its copies.
        EXPECT_EQ(SessionEnd::Complete, outcome.ReceiverEnd);
        EXPECT_EQ(contents.size(), delivered);
        for (const FileEnd end : outcome.SenderFiles) {
          EXPECT_EQ(FileEnd::Delivered, end);
        }
      }
      if (outcome.SenderEnd == SessionEnd::Complete) {
        EXPECT_EQ(contents.size(), delivered);
      }
    }
  }
}

}  // namespace
}  // namespace vizave
