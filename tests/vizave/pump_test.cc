// pump_test.cc - the pump between a line and a machine, with a machine of
// the test's own on one end of a socket pair.
#include "line/pump.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "pump_line.h"

namespace vizave {
namespace {

// Answers "ping" with "pong" and then streams `ToStream` bytes of a
// counting pattern, ends on "end", and notes every call the pump made.
struct TestMachine {
  MachineIo Io;
  std::uint64_t ToStream = 0;
  std::uint64_t Streamed = 0;
  std::size_t MostAsked = 0;  // the largest room Produce was given
  std::string Heard;
  bool Cancelled = false;
  int Ticks = 0;
  std::int64_t Timer = kNever;
  bool AdvanceOnInput = true;
  bool Pinged = false;
  std::string Answer = "pong";     // for each ping
  std::size_t MostUnsent = 0;      // the most Io.Unsent was seen at
  bool WatchUnsent = false;        // Tick every 5 ms only notes Io.Unsent
  std::int64_t TrickleMillis = 0;  // stream a byte this often (0: at once)
  std::int64_t TrickledAt = 0;
  int Notices = 0;  // this many notices of one kind at the start
};

void Start(TestMachine& m, std::int64_t now) {
  for (int i = 0; i < m.Notices; ++i)
    AddNotice(m.Io, NoticeKind::Protocol, "notice " + std::to_string(i));
  m.Io.Out += "hello";
  m.Io.AdvancedAt = now;
  FileEvent offered;
  offered.Kind = EventKind::Offered;
  m.Io.Events.push_back(offered);
}

void Input(TestMachine& m, const std::uint8_t* data, std::size_t size,
           std::int64_t now) {
  if (m.Io.Unsent > m.MostUnsent) m.MostUnsent = m.Io.Unsent;
  m.Heard.append(reinterpret_cast<const char*>(data), size);
  if (m.AdvanceOnInput) m.Io.AdvancedAt = now;
  for (std::size_t at = m.Heard.find("ping"); at != std::string::npos;
       at = m.Heard.find("ping")) {
    m.Heard.erase(at, 4);
    m.Io.Out += m.Answer;
    m.Pinged = true;
  }
  if (m.Heard.find("end") != std::string::npos) {
    FileEvent ended;
    ended.Kind = EventKind::Ended;
    ended.End = FileEnd::Delivered;
    m.Io.Events.push_back(ended);
    m.Io.End = SessionEnd::Complete;
  }
}

void Tick(TestMachine& m, std::int64_t now) {
  if (m.Io.Unsent > m.MostUnsent) m.MostUnsent = m.Io.Unsent;
  if (m.WatchUnsent) {
    m.Timer = now + 5;
    return;
  }
  ++m.Ticks;
  m.Timer = kNever;
  m.Io.Out += "tick";
}

void Produce(TestMachine& m, std::size_t room, std::int64_t now) {
  if (room > m.MostAsked) m.MostAsked = room;
  if (m.TrickleMillis > 0) {
    if (m.Pinged && now - m.TrickledAt >= m.TrickleMillis &&
        m.Streamed < m.ToStream) {
      m.Io.Out.push_back('t');
      ++m.Streamed;
      m.TrickledAt = now;
    }
    m.Io.FileOffset = m.Streamed;
    return;
  }
  while (m.Pinged && room > 0 && m.Streamed < m.ToStream) {
    m.Io.Out.push_back(static_cast<char>(m.Streamed % 251));
    ++m.Streamed;
    --room;
  }
  m.Io.FileOffset = m.Streamed;
}

void Cancel(TestMachine& m, std::int64_t) {
  m.Cancelled = true;
  m.Io.Out += "CANCEL";
  m.Io.End = SessionEnd::WeCancelled;
}

std::int64_t Deadline(const TestMachine& m) { return m.Timer; }

struct Recorder : PumpObserver {
  std::vector<EventKind> Kinds;
  int Rounds = 0;
  void OnEvent(const FileEvent& event, std::int64_t) override {
    Kinds.push_back(event.Kind);
  }
  std::vector<std::string> Notices;
  void OnNotice(const std::string& text) override { Notices.push_back(text); }
  void OnRound(std::int64_t, std::uint64_t) override { ++Rounds; }
};

// Reads from the peer's end until `until` has been seen or the line ends.
std::string ReadUntil(int fd, const std::string& until) {
  std::string got;
  char chunk[65536];
  while (got.find(until) == std::string::npos) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  return got;
}

void WriteAll(int fd, const std::string& text) {
  ASSERT_EQ(static_cast<ssize_t>(text.size()),
            write(fd, text.data(), text.size()));
}

TEST(PumpTest, StreamsInOrderAndAnswersInBetween) {
  test::PumpLine pair;
  TestMachine machine;
  machine.ToStream = 3 * 1024 * 1024;
  std::string seen;
  std::thread peer([&] {
    seen = ReadUntil(pair.Peer, "hello");
    WriteAll(pair.Peer, "ping");
    std::string rest;
    char chunk[65536];
    std::uint64_t streamed = 0;
    bool ponged = false;
    // Everything streamed arrives, with the answer somewhere in it.
    while (streamed < machine.ToStream || !ponged) {
      const ssize_t n = read(pair.Peer, chunk, sizeof chunk);
      if (n <= 0) break;
      rest.append(chunk, static_cast<std::size_t>(n));
      const std::size_t pong = rest.find("pong");
      if (!ponged && pong != std::string::npos) {
        ponged = true;
        rest.erase(pong, 4);
      }
      for (char c : rest) {
        if (static_cast<unsigned char>(c) != streamed % 251) {
          seen += "[out of order]";
          streamed = machine.ToStream;
          break;
        }
        ++streamed;
      }
      rest.clear();
    }
    WriteAll(pair.Peer, "end");
  });
  Recorder recorder;
  const PumpResult result =
      RunPump(pair.Engine, HandleOf(machine), PumpOptions{}, recorder);
  peer.join();
  EXPECT_EQ(PumpEnd::Finished, result.End);
  EXPECT_EQ("hello", seen.substr(0, 5));
  EXPECT_EQ(std::string::npos, seen.find("[out of order]"));
  EXPECT_EQ(machine.ToStream, machine.Streamed);
  EXPECT_FALSE(machine.Cancelled);
  // Memory stays flat: the machine is never asked for more than a bound.
  EXPECT_LE(machine.MostAsked, std::size_t{64} * 1024);
  EXPECT_EQ((std::vector<EventKind>{EventKind::Offered, EventKind::Ended}),
            recorder.Kinds);
}

TEST(PumpTest, TimersFire) {
  test::PumpLine pair;
  TestMachine machine;
  machine.Timer = 0;  // due at once
  std::thread peer([&] {
    ReadUntil(pair.Peer, "tick");
    WriteAll(pair.Peer, "end");
  });
  Recorder recorder;
  RunPump(pair.Engine, HandleOf(machine), PumpOptions{}, recorder);
  peer.join();
  EXPECT_EQ(1, machine.Ticks);
}

TEST(PumpTest, WhatEndsATransferFromOutside) {
  // The far end hangs up: the machine is cancelled, the end is a drop.
  {
    test::PumpLine pair;
    TestMachine machine;
    std::thread peer([&] {
      ReadUntil(pair.Peer, "hello");
      close(pair.Peer);
      pair.Peer = -1;
    });
    Recorder recorder;
    const PumpResult result =
        RunPump(pair.Engine, HandleOf(machine), PumpOptions{}, recorder);
    peer.join();
    EXPECT_EQ(PumpEnd::LineDropped, result.End);
    EXPECT_TRUE(machine.Cancelled);
  }
  // Bytes that do not move the transfer on do not keep it alive.
  {
    test::PumpLine pair;
    TestMachine machine;
    machine.AdvanceOnInput = false;
    std::string tail;
    std::thread peer([&] {
      ReadUntil(pair.Peer, "hello");
      WriteAll(pair.Peer, "typing, not receiving");
      tail = ReadUntil(pair.Peer, "CANCEL");
    });
    PumpOptions options;
    options.IdleLimitMillis = 50;
    Recorder recorder;
    const PumpResult result =
        RunPump(pair.Engine, HandleOf(machine), options, recorder);
    peer.join();
    EXPECT_EQ(PumpEnd::Idle, result.End);
    EXPECT_TRUE(machine.Cancelled);
    EXPECT_NE(std::string::npos, tail.find("CANCEL"));
  }
}

TEST(PumpTest, WhatWaitsToBeWrittenIsBounded) {
  // A caller that sends and never reads: each of its pings is answered
  // with 64 bytes. The line is no longer read once 96 KiB wait, answers
  // past 160 KiB are cut off, and the idle limit ends it.
  test::PumpLine pair;
  TestMachine machine;
  machine.AdvanceOnInput = false;
  machine.Answer = std::string(64, 'a');
  machine.WatchUnsent = true;
  machine.Timer = 0;
  std::atomic<bool> stop{false};
  std::thread peer([&] {
    fcntl(pair.Peer, F_SETFL, fcntl(pair.Peer, F_GETFL) | O_NONBLOCK);
    std::string pings;
    for (int i = 0; i < 1024; ++i) pings += "ping";
    for (std::size_t sent = 0; sent < (std::size_t{8} << 20) && !stop;) {
      const ssize_t n = write(pair.Peer, pings.data(), pings.size());
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  PumpOptions options;
  options.IdleLimitMillis = 300;
  Recorder recorder;
  const PumpResult result =
      RunPump(pair.Engine, HandleOf(machine), options, recorder);
  stop = true;
  peer.join();
  EXPECT_EQ(PumpEnd::Idle, result.End);
  EXPECT_LE(machine.MostUnsent, std::size_t{160} * 1024);
  EXPECT_GT(machine.MostUnsent, std::size_t{64} * 1024);
}

TEST(PumpTest, DataTrickledOutDoesNotHoldTheLine) {
  // A byte of file data every 20 ms reaches the line: under 1 KiB within
  // the idle limit, so the limit ends it all the same.
  test::PumpLine pair;
  TestMachine machine;
  machine.AdvanceOnInput = false;
  machine.ToStream = 100000;
  machine.TrickleMillis = 20;
  std::thread peer([&] {
    ReadUntil(pair.Peer, "hello");
    WriteAll(pair.Peer, "ping");
    ReadUntil(pair.Peer, "CANCEL");
  });
  PumpOptions options;
  options.IdleLimitMillis = 500;
  Recorder recorder;
  const PumpResult result =
      RunPump(pair.Engine, HandleOf(machine), options, recorder);
  peer.join();
  EXPECT_EQ(PumpEnd::Idle, result.End);
  EXPECT_LT(machine.Streamed, 1024u);
}

TEST(PumpTest, NoticesOfAKindAreCountedPastAFew) {
  test::PumpLine pair;
  TestMachine machine;
  machine.Notices = 10;
  std::thread peer([&] {
    ReadUntil(pair.Peer, "hello");
    WriteAll(pair.Peer, "end");
  });
  Recorder recorder;
  RunPump(pair.Engine, HandleOf(machine), PumpOptions{}, recorder);
  peer.join();
  EXPECT_EQ((std::vector<std::string>{
                "notice 0", "notice 1", "notice 2",
                "7 more notices about the protocol, not shown"}),
            recorder.Notices);
}

// Counts how often `what` appears in `text`.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size()))
    ++n;
  return n;
}

TEST(PumpTest, OurCancelIsSaidAgainToACallerThatTalksOn) {
  // A receiver that empties its input after each block it acknowledges
  // loses a cancel that came in the same read as the block: it answers
  // the block and waits for the next. The cancel is said again once it
  // falls quiet; a caller that stays quiet after the cancel hears it once.
  for (const bool talksOn : {true, false}) {
    SCOPED_TRACE(talksOn ? "talks on" : "quiet");
    test::PumpLine pair;
    TestMachine machine;
    machine.AdvanceOnInput = false;
    std::string heard;
    std::thread peer([&] {
      heard = ReadUntil(pair.Peer, "CANCEL");
      if (talksOn) WriteAll(pair.Peer, "ack");
      heard += ReadUntil(pair.Peer, "(the line's end)");
    });
    PumpOptions options;
    options.IdleLimitMillis = 50;
    Recorder recorder;
    const PumpResult result =
        RunPump(pair.Engine, HandleOf(machine), options, recorder);
    shutdown(pair.Engine.WriteFd, SHUT_RDWR);
    peer.join();
    EXPECT_EQ(PumpEnd::Idle, result.End);
    EXPECT_EQ(talksOn ? 2 : 1, Count(heard, "CANCEL")) << heard;
  }
}

}  // namespace
}  // namespace vizave
