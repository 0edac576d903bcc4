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

#include "loopback.h"
#include "protocol/ymodem_receive.h"
#include "protocol/ymodem_send.h"
#include "ymodem_peers.h"

namespace vizave {
namespace {

using test::FaultyChannel;
using test::MemorySink;

struct Outcome {
  bool Ended = false;  // both sides ended in time
  SessionEnd SenderEnd = SessionEnd::Running;
  SessionEnd ReceiverEnd = SessionEnd::Running;
  std::vector<FileEnd> SenderFiles;  // the last end per file, or CutShort
  MemorySink Sink;
};

const std::vector<std::size_t> kSizes = {0,    1,    127,  128,
                                         1023, 1024, 1025, 100000};

Outcome RunSession(const std::vector<std::string>& contents, FaultyChannel down,
                   FaultyChannel up, std::uint32_t seed) {
  test::MemorySource source;
  source.Contents = contents;
  source.MostPerRead = 300;
  Outcome outcome;
  YmodemSender sender;
  YmodemReceiver receiver;
  source.Files = test::OutgoingFiles(contents, "file");
  InitYmodemSender(sender, &source);
  InitYmodemReceiver(receiver, &outcome.Sink);
  down.Random.seed(seed);
  up.Random.seed(seed * 7 + 1);
  outcome.Ended =
      test::RunLoopback(sender, receiver, down, up, {4096, 5, 200000}).Ended;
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
    EXPECT_EQ("file" + std::to_string(i), outcome.Sink.Files[i].Offer.Name);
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
    FaultyChannel Down;  // sender to receiver
    FaultyChannel Up;    // receiver to sender
    bool Recovers;       // mild enough that every session must complete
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
        const test::SunkFile& file = outcome.Sink.Files[i];
        // Names and their files arrive in order, one each.
        ASSERT_EQ("file" + std::to_string(i), file.Offer.Name);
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
