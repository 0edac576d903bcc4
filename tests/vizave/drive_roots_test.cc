// drive_roots_test.cc - the engine's drive roots, by the tables the
// driver's tests run too: the roots taken or refused, and the directories
// that lie under them.
#include "store/drive_roots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "capture.h"
#include "shared_rules.h"

namespace vizave {
namespace {

// Every drive unset, then ZAPTA_DRIVE_C as `value`, in a child: what
// ReadDriveRoots makes of it, "[root]" or "refused: <error>".
std::string RootsRead(const std::string& value) {
  return test::RunInChild([&] {
           for (char l = 'A'; l <= 'Z'; ++l) {
             unsetenv((std::string("ZAPTA_DRIVE_") + l).c_str());
           }
           setenv("ZAPTA_DRIVE_C", value.c_str(), 1);
           std::vector<std::string> roots;
           std::string error;
           std::string seen;
           if (ReadDriveRoots(roots, error)) {
             for (const std::string& root : roots) seen += "[" + root + "]";
           } else {
             seen = "refused: " + error;
           }
           std::fputs(seen.c_str(), stdout);
           std::fflush(stdout);
         })
      .Stdout;
}

TEST(DriveRootsTest, TheSharedTableOfRoots) {
  for (const test::DriveRootCase& c : test::DriveRootCases()) {
    const std::string expected =
        c.Taken
            ? "[" + c.Kept + "]"
            : "refused: drive " + c.Reason + " (ZAPTA_DRIVE_C=" + c.Value + ")";
    EXPECT_EQ(RootsRead(c.Value), expected) << c.Value;
  }
}

TEST(DriveRootsTest, UnsetAndEmptyVariablesMapNothing) {
  const test::ChildOutcome outcome = test::RunInChild([] {
    for (char l = 'A'; l <= 'Z'; ++l) {
      unsetenv((std::string("ZAPTA_DRIVE_") + l).c_str());
    }
    setenv("ZAPTA_DRIVE_C", "/srv/dos/c/", 1);
    setenv("ZAPTA_DRIVE_E", "", 1);
    setenv("ZAPTA_DRIVE_Z", "/", 1);
    std::vector<std::string> roots;
    std::string error;
    std::string seen = ReadDriveRoots(roots, error) ? "" : error;
    for (const std::string& root : roots) seen += "[" + root + "]";
    std::fputs(seen.c_str(), stdout);
    std::fflush(stdout);
  });
  EXPECT_EQ(outcome.Stdout, "[/srv/dos/c][]");
}

TEST(DriveRootsTest, TheSharedTableOfDirectoriesUnderARoot) {
  for (const test::UnderRootCase& c : test::UnderRootCases()) {
    EXPECT_EQ(LiesUnderARoot(c.Path, {c.Root}), c.Under)
        << c.Path << " under " << c.Root;
  }
  EXPECT_TRUE(LiesUnderARoot("/srv/e/x", {"/srv/c", "/srv/e"}));
  EXPECT_FALSE(LiesUnderARoot("/srv/c/x", {}));
}

}  // namespace
}  // namespace vizave
