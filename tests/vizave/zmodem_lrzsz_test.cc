// zmodem_lrzsz_test.cc - our ZMODEM machines against a real peer: lrzsz's
// rz and sz, run as children on a socket pair, through the engine's own
// pump (line noise comes through the table of system calls).
// Skipped where lrzsz is not installed (Debian package lrzsz).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "faulty_channel.h"
#include "line/pump.h"
#include "memory_files.h"
#include "platform/system_calls.h"
#include "protocol/zmodem_receive.h"
#include "protocol/zmodem_send.h"

namespace vizave {
namespace {

// A run that does not move on for this long has hung.
constexpr std::int64_t kLimitMillis = 60000;

bool Installed(const char* path) { return access(path, X_OK) == 0; }

// Runs `argv` with its standard input and output on one end of a socket
// pair; the other end, non-blocking, is returned in `fd`.
pid_t Spawn(const std::vector<std::string>& argv, int& fd) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pair[1], 0);
    dup2(pair[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(pair[0]);
    close(pair[1]);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pair[1]);
  fd = pair[0];
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return pid;
}

// Keeps the events the pump hands on, for the checks.
struct Recorder : PumpObserver {
  std::vector<FileEvent> Events;
  void OnEvent(const FileEvent& event, std::int64_t) override {
    Events.push_back(event);
  }
  void OnNotice(const std::string&) override {}
  void OnRound(std::int64_t, std::uint64_t) override {}
};

// What the line gives the pump passes this channel, when set.
test::FaultyChannel* Noise = nullptr;

ssize_t NoisyRead(int fd, void* buffer, std::size_t size) {
  const ssize_t n = kRealSystemCalls.Read(fd, buffer, size);
  if (n <= 0 || Noise == nullptr) return n;
  char* bytes = static_cast<char*>(buffer);
  // The channel only flips bits here: what comes out is as long.
  const std::string out = Noise->Pass(std::string(bytes, std::size_t(n)));
  out.copy(bytes, out.size());
  return static_cast<ssize_t>(out.size());
}

// Runs the machine through the engine's pump against the peer on `fd`
// (bits flipped by `noise`, if given, in what comes from the peer); then
// the peer's exit status.
template <typename Machine>
int Pump(Machine& machine, int fd, pid_t pid,
         test::FaultyChannel* noise = nullptr) {
  Line line;
  line.Device = "peer";
  line.ReadFd = line.WriteFd = fd;
  PumpOptions options;
  options.IdleLimitMillis = kLimitMillis;
  Recorder recorder;
  Noise = noise;
  SystemCalls.Read = NoisyRead;
  RunPump(line, HandleOf(machine), options, recorder);
  SystemCalls = kRealSystemCalls;
  Noise = nullptr;
  // The pump took the events from the machine: put back, they are read
  // where the tests read them.
  machine.Io.Events = std::move(recorder.Events);
  close(fd);
  int status = 0;
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pollfd none{-1, 0, 0};
    poll(&none, 0, 100);  // the peer ends once it sees our last bytes
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -2;
}

std::vector<std::string> Contents() {
  std::vector<std::string> contents;
  for (const std::size_t size : {0, 1, 1023, 8193, 100000, 300000}) {
    contents.push_back(test::Pattern(size, std::uint32_t(size)));
  }
  return contents;
}

TEST(ZmodemLrzszTest, OurSenderToRz) {
  if (!Installed("/usr/bin/rz")) GTEST_SKIP() << "lrzsz is not installed";
  for (const char* option : {"--binary", "--escape"}) {
    test::ScopedTempDir dir;
    const std::vector<std::string> contents = Contents();
    test::MemorySource source;
    source.Contents = contents;
    const std::vector<OutgoingFile> files =
        test::OutgoingFiles(contents, "f", "", 1700000000, 0644);
    // A file already there: rz keeps it and skips ours.
    test::WriteFileBytes("f2", "already here");
    ZmodemSender sender;
    source.Files = files;
    InitZmodemSender(sender, &source);
    int fd = -1;
    const pid_t pid = Spawn({"/usr/bin/rz", option}, fd);
    ASSERT_GT(pid, 0);
    const int status = Pump(sender, fd, pid);
    EXPECT_EQ(SessionEnd::Complete, sender.Io.End) << option;
    EXPECT_EQ(0, status) << option;
    const auto ended = test::EventsOf(sender.Io, EventKind::Ended);
    ASSERT_EQ(files.size(), ended.size()) << option;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (i == 2) {
        EXPECT_EQ(FileEnd::Refused, ended[i].End) << option;
        EXPECT_EQ("already here", test::ReadFileBytes(files[i].Name));
        continue;
      }
      EXPECT_EQ(FileEnd::Delivered, ended[i].End) << option << " " << i;
      EXPECT_EQ(contents[i], test::ReadFileBytes(files[i].Name)) << option;
    }
  }
}

TEST(ZmodemLrzszTest, SzToOurReceiver) {
  if (!Installed("/usr/bin/sz")) GTEST_SKIP() << "lrzsz is not installed";
  const std::vector<std::vector<std::string>> variants = {
      {"/usr/bin/sz"},
      {"/usr/bin/sz", "--try-8k"},
      {"/usr/bin/sz", "--escape", "--16-bit-crc"},
      {"/usr/bin/sz", "--window", "4096"},
  };
  for (const std::vector<std::string>& variant : variants) {
    test::ScopedTempDir dir;
    const std::vector<std::string> contents = Contents();
    std::vector<std::string> argv = variant;
    for (std::size_t i = 0; i < contents.size(); ++i) {
      const std::string name = "up " + std::to_string(i) + ".bin";
      test::WriteFileBytes(name, contents[i]);
      argv.push_back(name);
    }
    test::MemorySink sink;
    sink.Refuse = {"up 2.bin"};  // sz goes on with the next file
    ZmodemReceiver receiver;
    InitZmodemReceiver(receiver, &sink);
    int fd = -1;
    const pid_t pid = Spawn(argv, fd);
    ASSERT_GT(pid, 0);
    const int status = Pump(receiver, fd, pid);
    const std::string what = argv.size() > 1 ? argv[1] : "plain";
    EXPECT_EQ(SessionEnd::Complete, receiver.Io.End) << what;
    EXPECT_EQ(0, status) << what;
    ASSERT_EQ(contents.size() - 1, sink.Files.size()) << what;
    const auto ended = test::EventsOf(receiver.Io, EventKind::Ended);
    ASSERT_EQ(contents.size(), ended.size()) << what;
    for (std::size_t i = 0, taken = 0; i < contents.size(); ++i) {
      if (i == 2) {
        EXPECT_EQ(FileEnd::Refused, ended[i].End) << what;
        continue;
      }
      const test::SunkFile& file = sink.Files[taken++];
      EXPECT_EQ(FileEnd::Delivered, ended[i].End) << what << " " << i;
      EXPECT_EQ("up " + std::to_string(i) + ".bin", file.Offer.Name);
      EXPECT_EQ(contents[i].size(), file.Offer.Bytes) << what;
      EXPECT_EQ(contents[i], file.Data) << what << " " << i;
      EXPECT_TRUE(file.Complete) << what;
    }
  }
}

}  // namespace
}  // namespace vizave

namespace vizave {
namespace {

TEST(ZmodemLrzszTest, SzWhenOurSinkFails) {
  // A write fails: the file is Failed, sz hears ZFERR and goes on with the
  // next file, which we take (the sink works again).
  if (!Installed("/usr/bin/sz")) GTEST_SKIP() << "lrzsz is not installed";
  test::ScopedTempDir dir;
  test::WriteFileBytes("a", test::Pattern(50000));
  test::WriteFileBytes("b", "bee");
  struct FailFirst : test::MemorySink {
    bool Write(const std::uint8_t* data, std::size_t size) override {
      return Files.size() > 1 && MemorySink::Write(data, size);
    }
  } sink;
  ZmodemReceiver receiver;
  InitZmodemReceiver(receiver, &sink);
  int fd = -1;
  const pid_t pid = Spawn({"/usr/bin/sz", "a", "b"}, fd);
  ASSERT_GT(pid, 0);
  const std::int64_t start = NowMillis();
  Pump(receiver, fd, pid);
  EXPECT_EQ(SessionEnd::Complete, receiver.Io.End);
  EXPECT_LT(NowMillis() - start, 9000);  // no retry timeout was needed
  const auto ended = test::EventsOf(receiver.Io, EventKind::Ended);
  ASSERT_EQ(2u, ended.size());
  EXPECT_EQ(FileEnd::Failed, ended[0].End);
  EXPECT_EQ(FileEnd::Delivered, ended[1].End);
  EXPECT_EQ("bee", sink.Files.at(1).Data);
}

}  // namespace
}  // namespace vizave

namespace vizave {
namespace {

TEST(ZmodemLrzszTest, NoisyLineBothWays) {
  // Bits flipped both ways: what is reported delivered is exact.
  if (!Installed("/usr/bin/sz")) GTEST_SKIP() << "lrzsz is not installed";
  const std::vector<std::string> contents = Contents();
  {
    test::ScopedTempDir dir;
    test::MemorySource source;
    source.Contents = contents;
    const std::vector<OutgoingFile> files =
        test::OutgoingFiles(contents, "f", "", 1700000000, 0644);
    ZmodemSender sender;
    source.Files = files;
    InitZmodemSender(sender, &source);
    int fd = -1;
    const pid_t pid = Spawn({"/usr/bin/rz"}, fd);
    ASSERT_GT(pid, 0);
    test::FaultyChannel noise = test::Flips(7, 5000);
    Pump(sender, fd, pid, &noise);
    std::size_t delivered = 0;
    for (const FileEvent& e : test::EventsOf(sender.Io, EventKind::Ended)) {
      if (e.End != FileEnd::Delivered) continue;
      ++delivered;
      EXPECT_EQ(contents[e.Index], test::ReadFileBytes(files[e.Index].Name));
    }
    std::printf("our sender to rz: %zu of %zu delivered, session %d\n",
                delivered, files.size(), int(sender.Io.End));
  }
  {
    test::ScopedTempDir dir;
    std::vector<std::string> argv = {"/usr/bin/sz"};
    for (std::size_t i = 0; i < contents.size(); ++i) {
      test::WriteFileBytes("u" + std::to_string(i), contents[i]);
      argv.push_back("u" + std::to_string(i));
    }
    test::MemorySink sink;
    ZmodemReceiver receiver;
    InitZmodemReceiver(receiver, &sink);
    int fd = -1;
    const pid_t pid = Spawn(argv, fd);
    ASSERT_GT(pid, 0);
    test::FaultyChannel noise = test::Flips(7, 5000);
    Pump(receiver, fd, pid, &noise);
    std::size_t delivered = 0;
    for (const FileEvent& e : test::EventsOf(receiver.Io, EventKind::Ended)) {
      if (e.End != FileEnd::Delivered) continue;
      ++delivered;
      const test::SunkFile& file = sink.Files.at(e.Index);
      EXPECT_EQ(contents.at(std::stoul(file.Offer.Name.substr(1))), file.Data);
    }
    std::printf("sz to our receiver: %zu of %zu delivered, session %d\n",
                delivered, contents.size(), int(receiver.Io.End));
  }
}

}  // namespace
}  // namespace vizave
