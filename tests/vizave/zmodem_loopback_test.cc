// zmodem_loopback_test.cc - our ZMODEM sender against our receiver in
// memory, through a seeded channel that can flip bits, lose a burst or
// duplicate bytes. Whatever the channel does, a file reported Delivered
// (by either side) arrived whole and exact, and the session ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "loopback.h"
#include "protocol/zmodem_receive.h"
#include "protocol/zmodem_send.h"

namespace vizave {
namespace {

using test::Burst;
using test::Doubles;
using test::FaultyChannel;
using test::Flips;

struct Fault {
  const char* What;
  FaultyChannel Down;  // sender to receiver
  FaultyChannel Up;    // receiver to sender
  bool MustComplete;
};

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
      {"duplicated bytes", Doubles(5, 4000), Doubles(6, 500), false},
      {"a very noisy line", Flips(7, 200), Flips(8, 200), false},
      {"noise on the answers only", {}, Flips(9, 40), false},
  };
  for (const Fault& f : faults) {
    Fault fault = f;
    test::MemorySource source;
    source.Contents = contents;
    test::MemorySink sink;
    ZmodemSender sender;
    ZmodemReceiver receiver;
    source.Files = files;
    InitZmodemSender(sender, &source);
    InitZmodemReceiver(receiver, &sink);
    const test::LoopbackResult run =
        test::RunLoopback(sender, receiver, fault.Down, fault.Up);
    const std::int64_t now = run.Now;
    EXPECT_TRUE(run.Ended) << fault.What;
    EXPECT_NE(SessionEnd::Running, sender.Io.End) << fault.What;
    EXPECT_NE(SessionEnd::Running, receiver.Io.End) << fault.What;
    std::printf("%-28s sender %d receiver %d, %lld ms\n", fault.What,
                int(sender.Io.End), int(receiver.Io.End),
                static_cast<long long>(now));

    // Every file the receiver delivered is exact; every file the sender
    // calls delivered, the receiver delivered.
    std::vector<bool> received(files.size(), false);
    const auto rended = test::EventsOf(receiver.Io, EventKind::Ended);
    for (const FileEvent& event : rended) {
      if (event.End != FileEnd::Delivered) continue;
      const test::SunkFile& got = sink.Files.at(event.Index);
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
    for (const FileEvent& event : test::EventsOf(sender.Io, EventKind::Ended)) {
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
