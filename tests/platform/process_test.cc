// process_test.cc - the program's own signal handling and what a child
// program gets of it: broken pipes, and keyboard breaks inherited ignored.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "capture.h"
#include "platform/files.h"
#include "platform/spawn.h"

namespace {

using test::RunInChild;

// The handler of `signal` now in force.
void (*HandlerOf(int signal))(int) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

void SetHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// The termination word of a shell that sends itself `signal` and, when it
// lives on, exits 7.
std::uint16_t ChildSendingItself(const char* signal) {
  const std::string script = std::string("kill -") + signal + " $$; exit 7";
  const char* const arguments[] = {"sh", "-c", script.c_str(), nullptr};
  const ChildRun run = RunChildProgram("/bin/sh", arguments);
  EXPECT_EQ(run.StartError, 0);
  return run.Termination;
}

// Standard output becomes a pipe whose reader is gone.
void StdoutIntoABrokenPipe() {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  dup2(ends[1], STDOUT_FILENO);
  close(ends[1]);
}

TEST(SignalsTest, AMessageIntoABrokenPipeStillExitsOne) {
  const test::ChildOutcome ignored = RunInChild([] {
    StdoutIntoABrokenPipe();
    IgnoreBrokenPipes();
    SystemError error;
    WriteFile(kStandardOutput, "Open : file not found", 21, error);
    EndProcess(1);
  });
  EXPECT_EQ(ignored.ExitCode, 1);

  // Without it the write itself ends the process.
  const test::ChildOutcome killed = RunInChild([] {
    StdoutIntoABrokenPipe();
    SetHandler(SIGPIPE, SIG_DFL);
    SystemError error;
    WriteFile(kStandardOutput, "Open : file not found", 21, error);
    EndProcess(1);
  });
  EXPECT_EQ(killed.ExitCode, -1);
}

TEST(SignalsTest, AChildGetsTheDefaultHandlingOfBrokenPipes) {
  const test::ChildOutcome outcome = RunInChild([] {
    IgnoreBrokenPipes();
    const std::uint16_t word = ChildSendingItself("PIPE");
    _exit(word == kSignalEnding * 256 + SIGPIPE ? 0 : 10);
  });
  EXPECT_EQ(outcome.ExitCode, 0);
}

// Started with a break signal ignored or handled by default: what the
// break handler leaves, and what a child program gets.
TEST(SignalsTest, AnInheritedIgnoredBreakStaysIgnored) {
  struct Row {
    const char* Name;
    int Signal;
    const char* Kill;
    void (*Inherited)(int);
    bool StaysIgnored;
    std::uint16_t ChildWord;
  };
  const Row rows[] = {
      {"SIGINT ignored", SIGINT, "INT", SIG_IGN, true, 7},
      {"SIGQUIT ignored", SIGQUIT, "QUIT", SIG_IGN, true, 7},
      {"SIGINT default", SIGINT, "INT", SIG_DFL, false, kBreakEnding * 256},
      {"SIGQUIT default", SIGQUIT, "QUIT", SIG_DFL, false,
       kSignalEnding * 256 + SIGQUIT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const test::ChildOutcome outcome = RunInChild([&] {
      SetHandler(row.Signal, row.Inherited);
      InstallBreakHandler();
      const bool ignored = HandlerOf(row.Signal) == SIG_IGN;
      if (ignored != row.StaysIgnored) _exit(10);
      if (!ignored && HandlerOf(row.Signal) == SIG_DFL) _exit(11);
      if (ChildSendingItself(row.Kill) != row.ChildWord) _exit(12);
      // The run puts back what it found.
      if ((HandlerOf(row.Signal) == SIG_IGN) != row.StaysIgnored) _exit(13);
      _exit(0);
    });
    EXPECT_EQ(outcome.ExitCode, 0);
  }
}

}  // namespace
