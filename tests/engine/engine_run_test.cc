// engine_run_test.cc - running a stand-in ./vizave.com and taking its status.
//
// Each test works in a fresh directory holding a small shell script named
// vizave.com, so the start, the arguments, the environment, the inherited
// descriptors, the signals and the status are those of a real child.
#include "engine/engine_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "capture.h"
#include "platform/process.h"
#include "platform/spawn.h"
#include "send_request.h"

namespace {

using test::SendRequest;

// One completed send in the transfer log's layout.
const char kSentRecord[] =
    "S 512 2400 bps 240 cps 0 errors 0 1024 files/demo.zip -1\r\n";

// The shell command that makes the stand-in engine leave that record.
const std::string kWriteLog =
    "printf 'S 512 2400 bps 240 cps 0 errors 0 1024 files/demo.zip -1\\r\\n'"
    " > xfer01.log";

// Writes ./vizave.com as a shell script with `body` and makes it
// executable.
void WriteEngine(const std::string& body) {
  test::WriteFileBytes("vizave.com", "#!/bin/sh\n" + body + "\n");
  chmod("vizave.com", 0755);
}

class EngineRunTest : public ::testing::Test {
 protected:
  test::ScopedTempDir directory_;
};

struct StatusRow {
  const char* Name;
  const char* Body;
  std::uint16_t Status;
};

TEST_F(EngineRunTest, StatusOfTheEnginesEnd) {
  const StatusRow rows[] = {
      {"ExitZero", "exit 0", 0},
      {"ExitThree", "exit 3", 3},
      {"ExitHigh", "exit 255", 255},
      {"KilledByInterrupt", "kill -INT $$", 256},
      {"KilledByQuit", "kill -QUIT $$", 512 + 3},
      {"KilledByKill", "kill -KILL $$", 512 + 9},
      {"KilledByTerm", "kill -TERM $$", 512 + 15},
  };
  for (const StatusRow& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteEngine(row.Body);
    EXPECT_EQ(row.Status, test::RunEngineFor());
  }
}

TEST_F(EngineRunTest, EngineThatCannotStart) {
  const struct {
    const char* Name;
    void (*Make)();
    std::uint16_t Status;
  } rows[] = {
      {"Missing", [] {}, 2},
      {"NotExecutable",
       [] {
         test::WriteFileBytes("vizave.com", "#!/bin/sh\nexit 0\n");
         chmod("vizave.com", 0644);
       },
       5},
      {"Directory", [] { mkdir("vizave.com", 0755); }, 5},
      {"NotAProgram",
       [] {
         test::WriteFileBytes("vizave.com", "\x01\x02 no program here\n");
         chmod("vizave.com", 0755);
       },
       11},
      {"InterpreterMissing",
       [] {
         test::WriteFileBytes("vizave.com", "#!/no/such/shell\n");
         chmod("vizave.com", 0755);
       },
       2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    test::ScopedTempDir fresh;
    row.Make();
    EXPECT_EQ(row.Status, test::RunEngineFor());
  }
}

TEST_F(EngineRunTest, ArgumentsAreThePiecesOfTheTail) {
  WriteEngine("for a in \"$@\"; do echo \"$a\"; done > args");
  EngineRequest request = SendRequest();
  request.LinkRate = 1200;
  EXPECT_EQ(0, test::RunEngineFor(request));
  EXPECT_EQ(
      "p1\ns2400\nLxfer01.log\nu1200\nc\nl\nsmb\nf\n"
      "@/home/my opus/EZapta01.lst\n",
      test::ReadFileBytes("args"));
}

// The run touches no work file: a transfer log the engine leaves stays for
// the main sequence to report, whatever status the engine ended with.
TEST_F(EngineRunTest, TransferLogLeftIsKeptWithTheEnginesStatus) {
  const StatusRow rows[] = {
      {"exit", "; exit 7", 7},
      {"break", "; kill -INT $$", 256},
  };
  for (const StatusRow& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteEngine(kWriteLog + row.Body);
    EXPECT_EQ(row.Status, test::RunEngineFor());
    EXPECT_EQ(kSentRecord, test::ReadFileBytes("xfer01.log"));
    EXPECT_FALSE(test::PathExists("EZapta01.log"));
  }
}

TEST_F(EngineRunTest, EngineGetsACopyOfTheEnvironment) {
  setenv("ZAPTA_ENGINE_TEST", "copied", 1);
  WriteEngine("echo \"$ZAPTA_ENGINE_TEST\" > environment");
  EXPECT_EQ(0, test::RunEngineFor());
  unsetenv("ZAPTA_ENGINE_TEST");
  EXPECT_EQ("copied\n", test::ReadFileBytes("environment"));
}

TEST_F(EngineRunTest, EngineInheritsOpenDescriptors) {
  const int fd = open("inherited", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(7, dup2(fd, 7));
  close(fd);
  WriteEngine("echo through seven >&7");
  EXPECT_EQ(0, test::RunEngineFor());
  close(7);
  EXPECT_EQ("through seven\n", test::ReadFileBytes("inherited"));
}

TEST_F(EngineRunTest, EnvironmentTooBigToStart) {
  // One string longer than the system takes in a program's environment.
  const test::ChildOutcome outcome = test::RunInChild([] {
    setenv("ZAPTA_ENGINE_BIG", std::string(200000, 'x').c_str(), 1);
    WriteEngine("exit 0");
    EndProcess(test::RunEngineFor());
  });
  EXPECT_EQ(10, outcome.ExitCode);
}

// The driver ignores a break sent to it while the engine runs, and its
// break handler answers one again afterwards.
TEST_F(EngineRunTest, BreakHandlerIsSetAsideForTheRunAndPutBack) {
  const test::ChildOutcome outcome = test::RunInChild([] {
    InstallBreakHandler();
    WriteEngine("kill -INT $PPID; kill -QUIT $PPID; exit 6");
    if (test::RunEngineFor() != 6) EndProcess(40);
    test::WriteFileBytes("after", "run ended\n");
    // The break report is not this test's to show.
    dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);
    raise(SIGINT);
    EndProcess(41);
  });
  EXPECT_EQ(1, outcome.ExitCode);  // the break handler's exit code
  EXPECT_EQ("run ended\n", test::ReadFileBytes("after"));
}

// An engine started by a driver that has breaks ignored still gets their
// default handling, so a break ends it as it would end a program run
// from the keyboard.
// The engine gets the default handling of a break, though the driver
// ignores breaks while it runs; a break the driver was started with
// ignored (a background job's) stays ignored in the engine too.
TEST_F(EngineRunTest, EngineGetsDefaultBreakHandlingUnlessInheritedIgnored) {
  struct Row {
    void (*Handler)(int);
    std::uint16_t Status;
  };
  for (const Row row : {Row{SIG_DFL, 256}, Row{SIG_IGN, 7}}) {
    const test::ChildOutcome outcome = test::RunInChild([&] {
      signal(SIGINT, row.Handler);
      WriteEngine("kill -INT $$; exit 7");
      EndProcess(test::RunEngineFor() == row.Status ? 0 : 40);
    });
    EXPECT_EQ(0, outcome.ExitCode) << row.Status;
  }
}

// OPUS may start the driver with child statuses ignored, which would let
// the system reap the engine before its status is read.
TEST_F(EngineRunTest, StatusReadEvenWithChildStatusesIgnored) {
  const test::ChildOutcome outcome = test::RunInChild([] {
    signal(SIGCHLD, SIG_IGN);
    WriteEngine("exit 3");
    const std::uint16_t status = test::RunEngineFor();
    struct sigaction now {};
    sigaction(SIGCHLD, nullptr, &now);
    EndProcess(status == 3 && now.sa_handler == SIG_IGN ? 0 : 40);
  });
  EXPECT_EQ(0, outcome.ExitCode);
}

}  // namespace
