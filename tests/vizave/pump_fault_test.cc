// pump_fault_test.cc - the pump on a line that fails, through the table of
// system calls.
//
// The engine's end of a socket pair is the line; the table's Read and
// Write are replaced for the pump alone (the test's peer calls the system
// itself). Short writes and storms of EAGAIN and EINTR lose nothing and
// keep the order; EIO on a read or on a write is the line dropped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "line/pump.h"
#include "platform/system_calls.h"
#include "pump_line.h"

namespace vizave {
namespace {

// Says "hello", answers "ping" with "pong" and then streams kStreamBytes
// of a counting pattern; ends on "end".
constexpr std::uint64_t kStreamBytes = std::uint64_t{256} * 1024;

struct StreamMachine {
  MachineIo Io;
  std::uint64_t Streamed = 0;
  std::string Heard;
  bool Pinged = false;
  bool Cancelled = false;
};

void Start(StreamMachine& m, std::int64_t now) {
  m.Io.Out += "hello";
  m.Io.AdvancedAt = now;
}

void Input(StreamMachine& m, const std::uint8_t* data, std::size_t size,
           std::int64_t now) {
  m.Heard.append(reinterpret_cast<const char*>(data), size);
  m.Io.AdvancedAt = now;
  if (!m.Pinged && m.Heard.find("ping") != std::string::npos) {
    m.Io.Out += "pong";
    m.Pinged = true;
  }
  if (m.Heard.find("end") != std::string::npos) m.Io.End = SessionEnd::Complete;
}

void Tick(StreamMachine&, std::int64_t) {}

void Produce(StreamMachine& m, std::size_t room, std::int64_t now) {
  while (m.Pinged && room > 0 && m.Streamed < kStreamBytes) {
    m.Io.Out.push_back(static_cast<char>(m.Streamed % 251));
    ++m.Streamed;
    --room;
  }
  m.Io.FileOffset = m.Streamed;
  m.Io.AdvancedAt = now;
}

void Cancel(StreamMachine& m, std::int64_t) {
  m.Cancelled = true;
  m.Io.End = SessionEnd::WeCancelled;
}

std::int64_t Deadline(const StreamMachine&) { return kNever; }

// The peer: waits for "hello", says "ping", checks the stream (the "pong"
// may come anywhere in it), says "end" and reads on until the line ends.
// `Intact` tells whether every byte came, in order.
struct Peer {
  int Fd = -1;
  bool Intact = false;
  std::uint64_t Received = 0;  // every byte read, "hello" and "pong" too

  void Run() {
    std::string got;
    char chunk[65536];
    auto readSome = [&]() -> bool {
      const ssize_t n = ::read(Fd, chunk, sizeof chunk);
      if (n <= 0) return false;
      Received += static_cast<std::uint64_t>(n);
      got.append(chunk, static_cast<std::size_t>(n));
      return true;
    };
    while (got.find("hello") == std::string::npos) {
      if (!readSome()) return;
    }
    got.erase(0, got.find("hello") + 5);
    if (::write(Fd, "ping", 4) != 4) return;
    std::uint64_t streamed = 0;
    bool ponged = false;
    bool inOrder = true;
    while (streamed < kStreamBytes || !ponged) {
      const std::size_t pong = got.find("pong");
      if (!ponged && pong != std::string::npos) {
        ponged = true;
        got.erase(pong, 4);
      }
      // A tail that may be the start of "pong" waits for more.
      std::size_t take = got.size();
      if (!ponged) take = take > 3 ? take - 3 : 0;
      for (std::size_t i = 0; i < take; ++i) {
        if (static_cast<unsigned char>(got[i]) != streamed % 251)
          inOrder = false;
        ++streamed;
      }
      got.erase(0, take);
      if ((streamed < kStreamBytes || !ponged) && !readSome()) return;
    }
    Intact = inOrder && streamed == kStreamBytes && got.empty();
    if (::write(Fd, "end", 3) != 3) return;
    while (readSome()) {
    }
  }
};

// The failures of one row, as the table's Read and Write.
int Calls = 0;

ssize_t HalfWrite(int fd, const void* data, std::size_t size) {
  return kRealSystemCalls.Write(fd, data, size > 1 ? size / 2 : size);
}
ssize_t TinyWrite(int fd, const void* data, std::size_t size) {
  return kRealSystemCalls.Write(fd, data, size > 7 ? 7 : size);
}
ssize_t AgainWrite(int fd, const void* data, std::size_t size) {
  if (++Calls % 10 != 0) {
    errno = EAGAIN;
    return -1;
  }
  return kRealSystemCalls.Write(fd, data, size);
}
ssize_t InterruptedWrite(int fd, const void* data, std::size_t size) {
  if (++Calls % 2 != 0) {
    errno = EINTR;
    return -1;
  }
  return kRealSystemCalls.Write(fd, data, size);
}
ssize_t FailedWrite(int, const void*, std::size_t) {
  errno = EIO;
  return -1;
}
ssize_t AgainRead(int fd, void* buffer, std::size_t size) {
  if (++Calls % 10 != 0) {
    errno = EAGAIN;
    return -1;
  }
  return kRealSystemCalls.Read(fd, buffer, size);
}
ssize_t InterruptedRead(int fd, void* buffer, std::size_t size) {
  if (++Calls % 2 != 0) {
    errno = EINTR;
    return -1;
  }
  return kRealSystemCalls.Read(fd, buffer, size);
}
ssize_t FailedRead(int, void*, std::size_t) {
  errno = EIO;
  return -1;
}

struct Row {
  const char* Name;
  ssize_t (*Read)(int fd, void* buffer, std::size_t size);
  ssize_t (*Write)(int fd, const void* data, std::size_t size);
  PumpEnd End;
  bool Intact;  // the stream reached the peer whole, in order
};

class PumpFaultTest : public ::testing::Test {
 protected:
  void TearDown() override { SystemCalls = kRealSystemCalls; }
};

TEST_F(PumpFaultTest, EachFailureOfTheLine) {
  const Row rows[] = {
      {"half of each write", nullptr, HalfWrite, PumpEnd::Finished, true},
      {"7 bytes a write", nullptr, TinyWrite, PumpEnd::Finished, true},
      {"EAGAIN on 9 writes of 10", nullptr, AgainWrite, PumpEnd::Finished,
       true},
      {"EINTR on every other write", nullptr, InterruptedWrite,
       PumpEnd::Finished, true},
      {"EAGAIN on 9 reads of 10", AgainRead, nullptr, PumpEnd::Finished, true},
      {"EINTR on every other read", InterruptedRead, nullptr, PumpEnd::Finished,
       true},
      {"EAGAIN storms both ways", AgainRead, AgainWrite, PumpEnd::Finished,
       true},
      {"EIO on a read", FailedRead, nullptr, PumpEnd::LineDropped, false},
      {"EIO on a write", nullptr, FailedWrite, PumpEnd::LineDropped, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    test::PumpLine line;
    Peer peer;
    peer.Fd = line.Peer;
    std::thread far([&] { peer.Run(); });

    Calls = 0;
    SystemCalls = kRealSystemCalls;
    if (row.Read != nullptr) SystemCalls.Read = row.Read;
    if (row.Write != nullptr) SystemCalls.Write = row.Write;
    StreamMachine machine;
    test::QuietObserver quiet;
    PumpOptions options;
    options.IdleLimitMillis = 20000;
    const PumpResult result =
        RunPump(line.Engine, HandleOf(machine), options, quiet);
    SystemCalls = kRealSystemCalls;

    line.HangUp();  // the peer's reads end
    far.join();
    EXPECT_EQ(row.End, result.End);
    EXPECT_EQ(row.Intact, peer.Intact);
    EXPECT_EQ(row.End == PumpEnd::LineDropped, machine.Cancelled);
    // What the pump counts as written is what the far end got.
    EXPECT_EQ(peer.Received, result.BytesToLine);
  }
}

}  // namespace
}  // namespace vizave
