// staging_test.cc - the staging directory against swaps and leftovers.
//
// The swaps happen where another user would make them: between making
// the new directory and opening it (SetStagingMadeHookForTesting). The
// engine must give that name up, untouched, and take another, never
// waiting on a lock; its sweep removes only directories it can prove an
// engine made. An alarm ends a test that would wait.
#include "store/staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "capture.h"

namespace vizave {
namespace {

constexpr unsigned kWaitLimitSeconds = 10;

// What the hook puts in place of the first directory made: a directory
// prepared in the upload directory, or a symlink to SwapIn.
std::string SwapIn;
bool SwapForLink = false;
std::string FirstName;
int Made = 0;

void SwapOnce(int upload, const char* name) {
  if (Made++ > 0) return;
  FirstName = name;
  const std::string held = std::string("held") + name;
  ASSERT_EQ(0, renameat(upload, name, upload, held.c_str()));
  if (SwapForLink) {
    ASSERT_EQ(0, symlinkat(SwapIn.c_str(), upload, name));
  } else {
    ASSERT_EQ(0, renameat(upload, SwapIn.c_str(), upload, name));
  }
}

mode_t ModeOf(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// The names in `dir` that begin with `prefix`.
int CountNamed(const std::string& dir, const std::string& prefix) {
  int count = 0;
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return -1;
  while (struct dirent* entry = readdir(stream)) {
    if (std::string(entry->d_name).rfind(prefix, 0) == 0) ++count;
  }
  closedir(stream);
  return count;
}

class StagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    upload = directory.Path() + "/up";
    ASSERT_EQ(0, mkdir(upload.c_str(), 0755));
    Made = 0;
    SwapForLink = false;
    FirstName.clear();
    alarm(kWaitLimitSeconds);
  }
  void TearDown() override {
    alarm(0);
    SetStagingMadeHookForTesting(nullptr);
  }

  // A directory `name` in the upload directory with `mode`, holding the
  // file "secret".
  std::string Prepare(const std::string& name, mode_t mode) {
    const std::string path = upload + "/" + name;
    EXPECT_EQ(0, mkdir(path.c_str(), 0700));
    test::WriteFileBytes(path + "/secret", "secret");
    EXPECT_EQ(0, chmod(path.c_str(), mode));
    return path;
  }

  // Makes the staging directory with the first one swapped for SwapIn;
  // it must succeed with another directory, which is then removed.
  void MakeSwapped() {
    SetStagingMadeHookForTesting(SwapOnce);
    Staging staging;
    std::string error;
    ASSERT_TRUE(MakeStaging(upload, staging, error)) << error;
    EXPECT_EQ(2, Made) << "the swapped name was not given up for a new one";
    EXPECT_NE(FirstName, staging.Name);
    struct stat taken;
    ASSERT_EQ(0, fstat(staging.Fd, &taken));
    EXPECT_EQ(0700u, taken.st_mode & 07777);
    RemoveStaging(staging);
  }

  // What the first name leads to after the swap is as it was prepared.
  void ExpectUntouched(mode_t mode) {
    const std::string path = upload + "/" + FirstName;
    EXPECT_EQ(mode, ModeOf(path));
    EXPECT_EQ("secret", test::ReadFileBytes(path + "/secret"));
    EXPECT_EQ(0, CountNamed(path, ".vizave-mark"));
  }

  test::ScopedTempDir directory;
  std::string upload;
};

TEST_F(StagingTest, MadePrivateAndMarkedWhateverTheUmask) {
  const mode_t mask = umask(0777);
  Staging staging;
  std::string error;
  const bool made = MakeStaging(upload, staging, error);
  umask(mask);
  ASSERT_TRUE(made) << error;
  struct stat info;
  ASSERT_EQ(0, fstat(staging.Fd, &info));
  EXPECT_EQ(0700u, info.st_mode & 07777);
  EXPECT_EQ(0700u, ModeOf(upload + "/" + staging.Name + "/.vizave-mark"));
  // Nothing but ".", ".." and the mark.
  EXPECT_EQ(3, CountNamed(upload + "/" + staging.Name, ""));
  RemoveStaging(staging);
  EXPECT_EQ(0, CountNamed(upload, ".vizave-"));
}

// A directory of the engine's user others can read and lock: never
// chmodded, locked, marked or emptied.
TEST_F(StagingTest, SwappedForADirectoryOthersCanRead) {
  Prepare("prepared", 0755);
  SwapIn = "prepared";
  MakeSwapped();
  ExpectUntouched(0755);
}

// A private directory that holds something is not the one just made.
TEST_F(StagingTest, SwappedForAPrivateDirectoryHoldingAFile) {
  Prepare("prepared", 0700);
  SwapIn = "prepared";
  MakeSwapped();
  ExpectUntouched(0700);
}

// An empty private directory that someone holds locked: not waited on.
TEST_F(StagingTest, SwappedForALockedDirectory) {
  const std::string path = upload + "/locked";
  ASSERT_EQ(0, mkdir(path.c_str(), 0700));
  const int lock = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(0, flock(lock, LOCK_EX));
  SwapIn = "locked";
  MakeSwapped();
  EXPECT_EQ(0700u, ModeOf(upload + "/" + FirstName));
  EXPECT_EQ(0, CountNamed(upload + "/" + FirstName, ".vizave-mark"));
  close(lock);
}

TEST_F(StagingTest, SwappedForASymlink) {
  const std::string target = Prepare("target", 0700);
  SwapIn = target;
  SwapForLink = true;
  MakeSwapped();
  EXPECT_EQ("secret", test::ReadFileBytes(target + "/secret"));
  EXPECT_EQ(0, CountNamed(target, ".vizave-mark"));
  EXPECT_EQ(0700u, ModeOf(target));
}

// A staging directory left by an engine that is gone (made, never
// removed) is swept; private directories of the same user without the
// mark, or with it but open to others, are not.
TEST_F(StagingTest, SweepsOnlyProvedLeftovers) {
  Staging left;
  std::string error;
  ASSERT_TRUE(MakeStaging(upload, left, error)) << error;
  const std::string leftName = left.Name;
  test::WriteFileBytes(upload + "/" + leftName + "/part", "cut");
  close(left.Fd);
  close(left.UploadFd);
  Prepare(".vizave-plain", 0700);
  const std::string open = Prepare(".vizave-open", 0700);
  ASSERT_EQ(0, mkdir((open + "/.vizave-mark").c_str(), 0700));
  ASSERT_EQ(0, chmod(open.c_str(), 0755));

  Staging next;
  ASSERT_TRUE(MakeStaging(upload, next, error)) << error;
  EXPECT_FALSE(test::PathExists(upload + "/" + leftName));
  EXPECT_EQ("secret", test::ReadFileBytes(upload + "/.vizave-plain/secret"));
  EXPECT_EQ("secret", test::ReadFileBytes(open + "/secret"));
  EXPECT_EQ(0755u, ModeOf(open));
  RemoveStaging(next);
}

// One engine's sweep never takes a living engine's directory.
TEST_F(StagingTest, SweepLeavesALivingEnginesDirectory) {
  Staging first, second;
  std::string error;
  ASSERT_TRUE(MakeStaging(upload, first, error)) << error;
  test::WriteFileBytes(upload + "/" + first.Name + "/part", "coming");
  ASSERT_TRUE(MakeStaging(upload, second, error)) << error;
  EXPECT_EQ("coming", test::ReadFileBytes(upload + "/" + first.Name + "/part"));
  RemoveStaging(second);
  RemoveStaging(first);
  EXPECT_EQ(0, CountNamed(upload, ".vizave-"));
}

}  // namespace
}  // namespace vizave
