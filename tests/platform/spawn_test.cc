// spawn_test.cc - starting a child program: its path and its start errors.
#include "platform/spawn.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "capture.h"
#include "platform/system_calls.h"

namespace {

int SpawnError = 0;

// A spawn that fails with SpawnError and starts nothing.
int FailingSpawn(pid_t*, const char*, const posix_spawn_file_actions_t*,
                 const posix_spawnattr_t*, char* const*, char* const*) {
  return SpawnError;
}

TEST(SpawnTest, StartErrorCodes) {
  const struct {
    int Number;
    std::uint16_t Code;
  } rows[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {ELOOP, 3},  {EMFILE, 4},   {EACCES, 5},
      {EPERM, 5},  {ENOMEM, 8},  {E2BIG, 10}, {ENOEXEC, 11}, {EIO, 31},
  };
  const char* const arguments[] = {"vizave.com", nullptr};
  SystemCalls.Spawn = FailingSpawn;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Number);
    SpawnError = row.Number;
    EXPECT_EQ(row.Code, RunChildProgram("./vizave.com", arguments).StartError);
  }
  SystemCalls = kRealSystemCalls;
}

// The child is told this process's id under the name asked for, once,
// in place of a value of this process's own; this process's environment
// is left as it was.
TEST(SpawnTest, ChildIsToldTheParentsId) {
  test::ScopedTempDir directory;
  ASSERT_EQ(0, setenv("ZAPTA_TEST_PARENT", "1", 1));
  const std::string script =
      "test \"$(env | grep -c '^ZAPTA_TEST_PARENT=')\" = 1 && "
      "test \"$ZAPTA_TEST_PARENT\" = " +
      std::to_string(getpid());
  const char* const arguments[] = {"sh", "-c", script.c_str(), nullptr};
  const ChildRun told =
      RunChildProgram("/bin/sh", arguments, "ZAPTA_TEST_PARENT");
  EXPECT_EQ(0, told.StartError);
  EXPECT_EQ(0, told.Termination);
  EXPECT_STREQ("1", getenv("ZAPTA_TEST_PARENT"));
  // without a name, the environment as it is
  const char* const plain[] = {"sh", "-c", "test \"$ZAPTA_TEST_PARENT\" = 1",
                               nullptr};
  EXPECT_EQ(0, RunChildProgram("/bin/sh", plain).Termination);
  unsetenv("ZAPTA_TEST_PARENT");
}

TEST(SpawnTest, PathIsNotSearched) {
  test::ScopedTempDir directory;
  // "sh" is on every search path, but not in this directory.
  const char* const arguments[] = {"sh", "-c", "exit 0", nullptr};
  const ChildRun run = RunChildProgram("sh", arguments);
  EXPECT_EQ(2, run.StartError);
}

}  // namespace
