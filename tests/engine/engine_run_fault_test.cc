// engine_run_fault_test.cc - the engine run's stops before the engine starts.
//
// A lack of memory for the block and a tail that would be cut both end the
// program with their message and exit code 1, before the engine is
// started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "capture.h"
#include "engine/engine_run.h"
#include "platform/process.h"
#include "platform/system_calls.h"
#include "send_request.h"

namespace {

EngineRequest SendRequest(const std::string& home) {
  return test::SendRequest(kVariantG, home);
}

void* NoMemory(std::size_t) { return nullptr; }

class EngineRunFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFileBytes("vizave.com", "#!/bin/sh\ntouch started\n");
    chmod("vizave.com", 0755);
    test::WriteFileBytes("EZapta01.lst", "files/demo.zip\r\n");
  }
  void ExpectStoppedBeforeTheStart(const test::ChildOutcome& outcome,
                                   const std::string& message) {
    EXPECT_EQ(1, outcome.ExitCode);
    EXPECT_EQ(message, outcome.Stdout);
    EXPECT_FALSE(test::PathExists("started"));
    EXPECT_TRUE(test::PathExists("EZapta01.lst"));
  }
  test::ScopedTempDir directory_;
};

TEST_F(EngineRunFaultTest, NoMemoryForTheBlock) {
  const test::ChildOutcome outcome = test::RunInChild([] {
    SystemCalls.Allocate = NoMemory;
    test::RunEngineFor(SendRequest("/opus/"));
  });
  ExpectStoppedBeforeTheStart(outcome, "Storage, Fatal error : Heap overflow");
}

TEST_F(EngineRunFaultTest, BlockIsTakenAndGivenBack) {
  static std::size_t Asked = 0;
  const test::ChildOutcome outcome = test::RunInChild([] {
    // (the engine's environment is taken from the heap too)
    SystemCalls.Allocate = [](std::size_t size) {
      if (size == kEngineBlockSize) Asked = size;
      return kRealSystemCalls.Allocate(size);
    };
    test::RunEngineFor(SendRequest("/opus/"));
    if (Asked != kEngineBlockSize) EndProcess(40);
  });
  EXPECT_EQ(0, outcome.ExitCode);
  EXPECT_TRUE(test::PathExists("started"));
}

TEST_F(EngineRunFaultTest, TailTooLong) {
  // "p1 s2400 Lxfer01.log smb f @" (28), the home, "EZapta01.lst" (12).
  const std::string home = "/" + std::string(180 - 28 - 12 - 1, 'h') + "/";
  const test::ChildOutcome outcome =
      test::RunInChild([&] { test::RunEngineFor(SendRequest(home)); });
  ExpectStoppedBeforeTheStart(outcome, "Engine : command tail too long");
}

TEST_F(EngineRunFaultTest, TailOfFullLengthRuns) {
  const std::string home = "/" + std::string(180 - 28 - 12 - 2, 'h') + "/";
  const test::ChildOutcome outcome =
      test::RunInChild([&] { test::RunEngineFor(SendRequest(home)); });
  EXPECT_EQ(0, outcome.ExitCode);
  EXPECT_TRUE(test::PathExists("started"));
}

}  // namespace
