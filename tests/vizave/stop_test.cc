// stop_test.cc - the engine's check that the driver that started it is
// still there.
//
// Each case runs in a child process of its own, whose parent is this
// test: the parent-death request and the stop flag stay in that child.
// The driver's id is this test's, or that of a process that has ended.
#include "line/stop.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "capture.h"
#include "common/engine_command.h"
#include "system.h"

namespace vizave {
namespace {

// The exit code of a child that sets the parent's id to `given` (none
// when null) and reports StopWhenParentEnds: 0 parent there, 1 gone.
int ParentCheck(const char* given) {
  const std::string parent = std::to_string(getpid());
  return test::RunInChild([&] {
           if (given == nullptr) {
             unsetenv(kEngineParentIdVariable);
           } else {
             setenv(kEngineParentIdVariable,
                    std::string(given) == "parent" ? parent.c_str() : given, 1);
           }
           const bool there = StopWhenParentEnds();
           _exit(there == !StopRequested() ? (there ? 0 : 1) : 2);
         })
      .ExitCode;
}

// A process that has ended: reaped when `reap`, else left a zombie.
std::string EndedProcess(bool reap) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  siginfo_t info;
  waitid(P_PID, child, &info, WEXITED | (reap ? 0 : WNOWAIT));
  return std::to_string(child);
}

TEST(StopTest, ParentGivenByTheDriver) {
  EXPECT_EQ(0, ParentCheck("parent"));
  // the driver is gone, and the engine was taken in by another process
  const std::string reaped = EndedProcess(true);
  EXPECT_EQ(1, ParentCheck(reaped.c_str()));
  const std::string zombie = EndedProcess(false);
  EXPECT_EQ(1, ParentCheck(zombie.c_str()));
  waitpid(std::stoi(zombie), nullptr, 0);
  // the driver still runs with another program in between (here, init)
  EXPECT_EQ(0, ParentCheck("1"));
}

// The processes as ParentGone sees them, through the table: the parent's
// id, what kill(driver, 0) says and why the driver's /proc entry cannot
// be read.
pid_t FakeParent = 0;
int FakeKillError = 0;  // 0: the id is a process's
int FakeOpenError = 0;

pid_t FakeGetPPid() { return FakeParent; }
int FakeKill(pid_t, int) {
  errno = FakeKillError;
  return FakeKillError == 0 ? 0 : -1;
}
int FakeOpen(const char*, int, mode_t) {
  errno = FakeOpenError;
  return -1;
}

struct LaterCase {
  const char* Name;
  pid_t ParentAtStart;  // the driver's id is 4242
  pid_t ParentLater;
  int KillError;
  int OpenError;
  bool Gone;
};

// At the start the driver runs (its id is a process's, whose state cannot
// be read: not ended); then the processes are as the case says.
TEST(StopTest, DriverGoneLater) {
  const LaterCase cases[] = {
      {"the driver is the parent still", 4242, 4242, 0, EACCES, false},
      {"the driver was the parent, its id now another process's", 4242, 1, 0,
       EACCES, true},
      {"a wrapper between, the driver runs", 777, 777, 0, EACCES, false},
      {"a wrapper between, the driver reaped between the two looks", 777, 777,
       0, ENOENT, true},
      {"a wrapper between, the driver gone", 777, 1, ESRCH, 0, true},
  };
  for (const LaterCase& c : cases) {
    const int code = test::RunInChild([&] {
                       setenv(kEngineParentIdVariable, "4242", 1);
                       SystemCalls.GetPPid = FakeGetPPid;
                       SystemCalls.Kill = FakeKill;
                       SystemCalls.Open = FakeOpen;
                       FakeParent = c.ParentAtStart;
                       FakeOpenError = EACCES;
                       if (!StopWhenParentEnds()) _exit(2);
                       FakeParent = c.ParentLater;
                       FakeKillError = c.KillError;
                       FakeOpenError = c.OpenError;
                       _exit(ParentGone() ? 1 : 0);
                     }).ExitCode;
    EXPECT_EQ(c.Gone ? 1 : 0, code) << c.Name;
  }
}

TEST(StopTest, NoOrBadGivenIdFallsBackToTheParentSeen) {
  EXPECT_EQ(0, ParentCheck(nullptr));
  EXPECT_EQ(0, ParentCheck(""));
  EXPECT_EQ(0, ParentCheck("12x"));
  EXPECT_EQ(0, ParentCheck("-5"));
  EXPECT_EQ(0, ParentCheck("99999999999999999999"));
}

}  // namespace
}  // namespace vizave
