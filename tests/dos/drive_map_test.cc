// drive_map_test.cc - the drive map: drive letters, and the roots taken
// from the variables or refused, by the table both programs' tests run.
#include "dos/drive_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "capture.h"
#include "shared_rules.h"

namespace {

TEST(DriveMapTest, RootsAreKeptWithoutTheirFinalSlash) {
  struct Case {
    char Letter;
    const char* Root;
    int Drive;
    const char* Kept;
  };
  // The drive is the letter's distance from A in either case, so C gives 2 and Z gives 25. All
  // final slashes go, which leaves nothing of the root "/"; Mapped, not an empty root, tells
  // whether a drive is in use.
  const Case cases[] = {
      {'C', "/srv/dos/c", 2, "/srv/dos/c"},
      {'c', "/srv/dos/c/", 2, "/srv/dos/c"},
      {'Z', "/srv/z//", 25, "/srv/z"},
      {'A', "/", 0, ""},
  };
  for (const Case& c : cases) {
    DriveMap map = EmptyDriveMap();
    EXPECT_EQ(MapDrive(map, c.Letter, c.Root), RootFault::None) << c.Root;
    EXPECT_TRUE(map.AnyMapped);
    EXPECT_TRUE(map.Mapped[c.Drive]) << c.Root;
    EXPECT_EQ(View(map.Roots[c.Drive]), c.Kept);
  }
}

TEST(DriveMapTest, DriveLettersInEitherCase) {
  // Only a letter followed at once by a colon names a drive, so "CC:\x" and a lone "C" give -1.
  EXPECT_EQ(DriveOf("C:\\OPUS"), 2);
  EXPECT_EQ(DriveOf("c:\\opus"), 2);
  EXPECT_EQ(DriveOf("z:"), 25);
  EXPECT_EQ(DriveOf("a:x"), 0);
  EXPECT_EQ(DriveOf("/opus/c:"), -1);
  EXPECT_EQ(DriveOf("1:\\x"), -1);
  EXPECT_EQ(DriveOf("C"), -1);
  EXPECT_EQ(DriveOf(""), -1);
  EXPECT_EQ(DriveOf("CC:\\x"), -1);
}

TEST(DriveMapTest, TheEnvironmentMapsTheDrives) {
  // Run in a child, so the variables set here do not reach the other tests.
  const test::ChildOutcome outcome = test::RunInChild([] {
    setenv("ZAPTA_DRIVE_C", "/srv/dos/c/", 1);
    // An empty value counts like an unset variable: the drive stays unmapped and the run goes on.
    setenv("ZAPTA_DRIVE_D", "", 1);
    unsetenv("ZAPTA_DRIVE_E");
    const DriveMap map = ReadDriveMap();
    std::string seen;
    // Every drive is listed, so a ZAPTA_DRIVE_ variable for another letter in the caller's
    // environment would show up here.
    for (int drive = 0; drive < kDriveCount; ++drive) {
      if (!map.Mapped[drive]) continue;
      seen += char('A' + drive);
      seen += "=" + std::string(View(map.Roots[drive])) + ";";
    }
    std::fputs(seen.c_str(), stdout);
    std::fflush(stdout);
  });
  EXPECT_EQ(outcome.Stdout, "C=/srv/dos/c;");
  EXPECT_EQ(outcome.ExitCode, 0);
}

// The drive roots' table, as the driver reads the environment: a root it
// refuses ends the run with the failure message, cut to its capacity.
TEST(DriveMapTest, TheSharedTableOfRoots) {
  for (const test::DriveRootCase& c : test::DriveRootCases()) {
    const test::ChildOutcome outcome = test::RunInChild([&] {
      setenv("ZAPTA_DRIVE_C", c.Value.c_str(), 1);
      const DriveMap map = ReadDriveMap();
      // The temporary string lives until fputs returns, so its c_str() is valid for the call.
      std::fputs(map.Mapped[2] ? std::string(View(map.Roots[2])).c_str()
                               : "(not mapped)",
                 stdout);
      std::fflush(stdout);
    });
    if (c.Taken) {
      // For a value that is taken but maps no drive, Kept has to read "(not mapped)", the text the
      // child prints then.
      EXPECT_EQ(outcome.Stdout, c.Kept) << c.Value;
      EXPECT_EQ(outcome.ExitCode, 0) << c.Value;
    } else {
      // The expected text is built whole and then cut like the real message, so a long value loses
      // its end and the closing bracket.
      const std::string message =
          "Drive : " + c.Reason + " (ZAPTA_DRIVE_C=" + c.Value + ")";
      EXPECT_EQ(outcome.Stdout, message.substr(0, kMessageCapacity));
      EXPECT_EQ(outcome.ExitCode, 1) << c.Value;
    }
  }
}

}  // namespace
