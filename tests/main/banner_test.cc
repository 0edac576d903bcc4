// banner_test.cc - the banner never stops a run: a console that cannot be
// written is passed over.
#include "main/banner.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "capture.h"
#include "platform/system_calls.h"

namespace {

// The descriptor the banner got for /dev/tty, which is /dev/null here.
int ConsoleFd = -1;
// Kept at namespace scope, like ConsoleFd, because the replacement calls are lambdas that capture
// nothing.
int RefusedErrno = 0;

// Redirects the opening of the console for each test and puts the real calls back afterwards,
// since SystemCalls is shared by the whole process.
class BannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SystemCalls.Open = [](const char* path, int flags, mode_t mode) {
      if (std::strcmp(path, "/dev/tty") != 0) {
        return kRealSystemCalls.Open(path, flags, mode);
      }
      // The descriptor is remembered so that the failing Write and Close below can tell the
      // console from other files, which still get the real call.
      ConsoleFd = kRealSystemCalls.Open("/dev/null", flags, mode);
      return ConsoleFd;
    };
  }
  void TearDown() override { SystemCalls = kRealSystemCalls; }
};

TEST_F(BannerTest, ConsoleThatRefusesWritesIsPassedOver) {
  for (const int refused : {EIO, ENOSPC, EBADF}) {
    RefusedErrno = refused;
    SystemCalls.Write = [](int fd, const void* data,
                           std::size_t size) -> ssize_t {
      if (fd != ConsoleFd) return kRealSystemCalls.Write(fd, data, size);
      errno = RefusedErrno;
      return -1;
    };
    const test::ChildOutcome outcome = test::RunInChild([] {
      ShowBanner({"Title", "EZapta", EngineProtocol::Zmodem8k});
      (void)kRealSystemCalls.Write(1, "went on", 7);
    });
    // The text is written after ShowBanner through the real call, so finding it, and nothing else,
    // shows that the banner returned and left standard output alone.
    EXPECT_EQ(outcome.Stdout, "went on") << std::strerror(refused);
    EXPECT_EQ(outcome.ExitCode, 0) << std::strerror(refused);
  }
}

TEST_F(BannerTest, ConsoleThatCannotBeClosedIsPassedOver) {
  // Opening and writing succeed here; only the console's close fails.
  SystemCalls.Close = [](int fd) {
    if (fd != ConsoleFd) return kRealSystemCalls.Close(fd);
    errno = EIO;
    return -1;
  };
  const test::ChildOutcome outcome = test::RunInChild([] {
    ShowBanner({"Title", "EZapta", EngineProtocol::Zmodem8k});
    (void)kRealSystemCalls.Write(1, "went on", 7);
  });
  EXPECT_EQ(outcome.Stdout, "went on");
  EXPECT_EQ(outcome.ExitCode, 0);
}

}  // namespace
