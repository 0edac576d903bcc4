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

#include <string>

#include "capture.h"
#include "common/engine_command.h"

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

TEST(StopTest, NoOrBadGivenIdFallsBackToTheParentSeen) {
  EXPECT_EQ(0, ParentCheck(nullptr));
  EXPECT_EQ(0, ParentCheck(""));
  EXPECT_EQ(0, ParentCheck("12x"));
  EXPECT_EQ(0, ParentCheck("-5"));
  EXPECT_EQ(0, ParentCheck("99999999999999999999"));
}

}  // namespace
}  // namespace vizave
