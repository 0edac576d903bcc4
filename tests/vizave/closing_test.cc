// closing_test.cc - the closing line, the system log's message, and the
// datagram sent to a logger's socket (one of the test's own).
#include "log/closing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "log/system_log.h"

namespace vizave {
namespace {

TEST(ClosingTest, LineAndReport) {
  struct Row {
    ClosingFacts Facts;
    std::string Line;
    std::string Report;
  };
  const Row rows[] = {
      {{3, 3, "", {}}, "3 of 3 files", "3 of 3 files"},
      {{1, 1, "", {}}, "1 of 1 file", "1 of 1 file"},
      {{0, 0, "", {}}, "0 of 0 files", "0 of 0 files"},
      {{2,
        3,
        "caller silent for 60 s",
        {{"big.zip", 'E', "caller silent for 60 s"}}},
       "2 of 3 files; stopped: caller silent for 60 s",
       "2 of 3 files; stopped: caller silent for 60 s; big.zip: caller silent "
       "for 60 s"},
      {{1,
        4,
        "caller cancelled",
        {{"MISSING.ZIP", 'E', "not found"},
         {"c.zip", 'E', "caller cancelled"},
         {"d.zip", 'E', "not sent"}}},
       "1 of 4 files; stopped: caller cancelled",
       "1 of 4 files; stopped: caller cancelled; MISSING.ZIP: not found; "
       "c.zip: caller cancelled; d.zip: not sent"},
      // a refused file: the batch ended as the protocol says
      {{1, 2, "", {{"old.zip", 'E', "refused"}}},
       "1 of 2 files",
       "1 of 2 files; old.zip: refused"},
      // a caller's name cannot put a line end into the log
      {{0, 1, "line dropped", {{"a\nb\x1b[2J", 'E', "line dropped"}}},
       "0 of 1 file; stopped: line dropped",
       "0 of 1 file; stopped: line dropped; a?b?[2J: line dropped"},
      // only the first files are kept with their reasons; the rest counted
      {{0, 20, "caller cancelled", {{"a", 'E', "caller cancelled"}}, 19},
       "0 of 20 files; stopped: caller cancelled",
       "0 of 20 files; stopped: caller cancelled; a: caller cancelled; 19 "
       "more not complete"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.Line, ClosingLine(row.Facts));
    EXPECT_EQ(row.Report, ClosingReport(row.Facts));
  }
}

TEST(ClosingTest, DatagramAsSyslogReadsIt) {
  EXPECT_EQ("<13>vizave.com[42]: 3 of 3 files",
            SystemLogDatagram(LogSeverity::Notice, 42, "3 of 3 files"));
  EXPECT_EQ("<12>vizave.com[7]: x",
            SystemLogDatagram(LogSeverity::Warning, 7, "x"));
}

// A logger's socket of the test's own, in a fresh directory.
struct TestLogger {
  std::string Dir;
  std::string Path;
  int Fd = -1;
  TestLogger() {
    char pattern[] = "/tmp/vizave-log.XXXXXX";
    Dir = mkdtemp(pattern);
    Path = Dir + "/log";
    Fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, Path.c_str(), Path.size() + 1);
    EXPECT_EQ(0, bind(Fd, reinterpret_cast<struct sockaddr*>(&address),
                      sizeof address));
  }
  ~TestLogger() {
    close(Fd);
    unlink(Path.c_str());
    rmdir(Dir.c_str());
  }
  std::string Take() const {
    char buffer[2048];
    const ssize_t n = recv(Fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
  }
};

TEST(ClosingTest, SentToTheLoggerNeverWaitingOnIt) {
  TestLogger logger;
  const std::string expected =
      "<12>vizave.com[" + std::to_string(getpid()) + "]: 2 of 3 files";
  EXPECT_TRUE(SendToSystemLog(LogSeverity::Warning, "2 of 3 files",
                              logger.Path.c_str()));
  EXPECT_EQ(expected, logger.Take());
  // A logger that takes nothing more: its queue fills, and the message is
  // dropped at once, never waited for.
  int sent = 0;
  while (sent < 100000 &&
         SendToSystemLog(LogSeverity::Notice, std::string(1000, 'x'),
                         logger.Path.c_str()))
    ++sent;
  EXPECT_LT(sent, 100000);
  // No logger at all: dropped.
  EXPECT_FALSE(SendToSystemLog(LogSeverity::Notice, "x",
                               (logger.Dir + "/none").c_str()));
}

}  // namespace
}  // namespace vizave
