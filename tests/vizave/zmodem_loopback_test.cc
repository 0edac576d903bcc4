// zmodem_loopback_test.cc - our ZMODEM sender against our receiver in
// memory, through a seeded channel that can flip bits, lose a burst or
// duplicate bytes. Whatever the channel does, a file reported Delivered
// (by either side) arrived whole and exact, and the session ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "protocol/zmodem_receive.h"
#include "protocol/zmodem_send.h"
#include "zmodem_peers.h"

namespace vizave {
namespace {

// One direction of the line.
struct Channel {
  std::mt19937 Random;
  std::uint32_t FlipOneIn = 0;       ///< flip a bit in 1 byte of this many
  std::uint32_t DuplicateOneIn = 0;  ///< send a byte twice, 1 in this many
  std::uint64_t LoseFrom = 0;        ///< lose bytes [LoseFrom, +LoseCount)
  std::uint64_t LoseCount = 0;
  std::uint64_t Passed = 0;
  std::string Pass(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
      const std::uint64_t at = Passed++;
      if (at >= LoseFrom && at < LoseFrom + LoseCount) continue;
      char byte = c;
      if (FlipOneIn != 0 && Random() % FlipOneIn == 0) {
        byte = static_cast<char>(byte ^ (1 << (Random() % 8)));
      }
      out.push_back(byte);
      if (DuplicateOneIn != 0 && Random() % DuplicateOneIn == 0) {
        out.push_back(byte);
      }
    }
    return out;
  }
};

struct Fault {
  const char* What;
  Channel Down;  // sender to receiver
  Channel Up;    // receiver to sender
  bool MustComplete;
};

Channel Flips(std::uint32_t seed, std::uint32_t oneIn) {
  Channel c;
  c.Random.seed(seed);
  c.FlipOneIn = oneIn;
  return c;
}

Channel Burst(std::uint64_t from, std::uint64_t count) {
  Channel c;
  c.LoseFrom = from;
  c.LoseCount = count;
  return c;
}

Channel Duplicates(std::uint32_t seed, std::uint32_t oneIn) {
  Channel c;
  c.Random.seed(seed);
  c.DuplicateOneIn = oneIn;
  return c;
}

void Pass(Channel& channel, std::string& from, auto& to, std::int64_t now) {
  const std::string bytes = channel.Pass(from);
  from.clear();
  Input(to, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
        now);
}

TEST(ZmodemLoopbackTest, FilesArriveWholeOrAreReportedNotWhole) {
  std::mt19937 random(20261226);
  std::vector<std::string> contents;
  std::vector<OutgoingFile> files;
  for (const std::size_t size : {0, 1, 1023, 8192, 8193, 100000}) {
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(random() & 0xFF);
    if (size >= 256) {
      for (int i = 0; i < 256; ++i) data[i] = static_cast<char>(i);
    }
    files.push_back(
        OutgoingFile{"f" + std::to_string(size), size, 1700000000, 0644});
    contents.push_back(data);
  }

  const Fault faults[] = {
      {"clean line", {}, {}, true},
      {"a lost burst in the data", Burst(50000, 300), {}, true},
      {"a lost burst in the answers", {}, Burst(40, 30), true},
      {"the start lost", Burst(0, 10), {}, true},
      {"rare bit flips", Flips(1, 30000), Flips(2, 30000), false},
      {"frequent bit flips", Flips(3, 1500), Flips(4, 3000), false},
      {"duplicated bytes", Duplicates(5, 4000), Duplicates(6, 500), false},
      {"a very noisy line", Flips(7, 200), Flips(8, 200), false},
      {"noise on the answers only", {}, Flips(9, 40), false},
  };
  for (const Fault& f : faults) {
    Fault fault = f;
    ztest::MemorySource source;
    source.Contents = contents;
    ztest::MemorySink sink;
    ZmodemSender sender;
    ZmodemReceiver receiver;
    InitZmodemSender(sender, files, &source);
    InitZmodemReceiver(receiver, &sink);
    std::int64_t now = 0;
    Start(receiver, now);
    Start(sender, now);
    for (int step = 0; step < 200000; ++step) {
      Produce(sender, 16384, now);
      const bool moved = !sender.Io.Out.empty() || !receiver.Io.Out.empty();
      if (!sender.Io.Out.empty())
        Pass(fault.Down, sender.Io.Out, receiver, now);
      if (!receiver.Io.Out.empty())
        Pass(fault.Up, receiver.Io.Out, sender, now);
      if (sender.Io.End != SessionEnd::Running &&
          receiver.Io.End != SessionEnd::Running) {
        break;
      }
      if (moved) {
        now += 1;
        continue;
      }
      now = std::min(Deadline(sender), Deadline(receiver));
      ASSERT_NE(kNever, now) << fault.What;
      Tick(sender, now);
      Tick(receiver, now);
    }
    EXPECT_NE(SessionEnd::Running, sender.Io.End) << fault.What;
    EXPECT_NE(SessionEnd::Running, receiver.Io.End) << fault.What;
    std::printf("%-28s sender %d receiver %d, %lld ms\n", fault.What,
                int(sender.Io.End), int(receiver.Io.End),
                static_cast<long long>(now));

    // Every file the receiver delivered is exact; every file the sender
    // calls delivered, the receiver delivered.
    std::vector<bool> received(files.size(), false);
    const auto rended = ztest::EventsOf(receiver.Io, EventKind::Ended);
    for (const FileEvent& event : rended) {
      if (event.End != FileEnd::Delivered) continue;
      const ztest::SunkFile& got = sink.Files.at(event.Index);
      const std::size_t i =
          std::size_t(std::find_if(files.begin(), files.end(),
                                   [&](const OutgoingFile& o) {
                                     return o.Name == got.Offer.Name;
                                   }) -
                      files.begin());
      ASSERT_LT(i, files.size()) << fault.What;
      EXPECT_EQ(contents[i], got.Data) << fault.What << " " << got.Offer.Name;
      EXPECT_TRUE(got.Complete);
      received[i] = true;
    }
    std::size_t delivered = 0;
    for (const FileEvent& event :
         ztest::EventsOf(sender.Io, EventKind::Ended)) {
      if (event.End != FileEnd::Delivered) continue;
      EXPECT_TRUE(received[event.Index]) << fault.What << " " << event.Index;
      ++delivered;
    }
    if (fault.MustComplete) {
      EXPECT_EQ(files.size(), delivered) << fault.What;
      EXPECT_EQ(SessionEnd::Complete, receiver.Io.End) << fault.What;
      EXPECT_EQ(SessionEnd::Complete, sender.Io.End) << fault.What;
    }
    // Bounded memory whatever came in.
    EXPECT_LE(receiver.Reader.Data.capacity(), 2 * kZMaxData) << fault.What;
  }
}

}  // namespace
}  // namespace vizave
