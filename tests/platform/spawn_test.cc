// spawn_test.cc - starting a child program: its path and its start errors.
#include "platform/spawn.h"

#include <gtest/gtest.h>

#include <cerrno>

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

TEST(SpawnTest, PathIsNotSearched) {
  test::ScopedTempDir directory;
  // "sh" is on every search path, but not in this directory.
  const char* const arguments[] = {"sh", "-c", "exit 0", nullptr};
  const ChildRun run = RunChildProgram("sh", arguments);
  EXPECT_EQ(2, run.StartError);
}

}  // namespace
