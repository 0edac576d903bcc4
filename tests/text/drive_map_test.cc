// drive_map_test.cc - drive roots: how they are taken from the variables,
// which paths lie under them, and which roots are refused.
#include "text/drive_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "capture.h"

namespace {

// Exercises the drive map on its own and then as the environment fills it. MapDrive, DriveOf and
// IsUnderRoot are called directly, and each mapping test starts from its own EmptyDriveMap, so no
// root is left over from another test. ReadDriveMap reads process variables and ends the run on a
// refused root, so it is called inside RunInChild and judged by the captured standard output and
// the exit code.
TEST(DriveMapTest, RootsAreKeptWithoutTheirFinalSlash) {
  struct Case {
    char Letter;
    const char* Root;
    // Index into Mapped and Roots, counted from A = 0: 'C' and 'c' give 2, 'Z' gives 25.
    int Drive;
    const char* Kept;
  };
  // A run of final slashes goes as a whole, so "/" is kept as the empty text. An empty root is
  // therefore a valid mapping, and Mapped has to tell it from a drive without one.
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

// The four refusals share one map, so the last check shows that none of them left a mapping
// behind.
TEST(DriveMapTest, RootsThatAreNoAbsoluteDirectoryAreRefused) {
  DriveMap map = EmptyDriveMap();
  EXPECT_EQ(MapDrive(map, 'C', ""), RootFault::NotAbsolute);
  EXPECT_EQ(MapDrive(map, 'C', "dos/c"), RootFault::NotAbsolute);
  EXPECT_EQ(MapDrive(map, 'C', "C:\\"), RootFault::NotAbsolute);
  // The slash plus kFixedCapacity letters is one character too long. Such a root is refused, not
  // cut, because a cut path would name another directory.
  EXPECT_EQ(MapDrive(map, 'C', "/" + std::string(kFixedCapacity, 'd')),
            RootFault::TooLong);
  EXPECT_FALSE(map.AnyMapped);
}

// A drive is a letter at index 0 with a colon right after it; other texts give -1, as "CC:\x" does
// with its colon one place too late.
TEST(DriveMapTest, DriveLettersInEitherCase) {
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

// "/srv/c2" starts with the text of "/srv/c", but the next character is '2' and not a slash or the
// end, so it lies outside. The empty root, which is how "/" is kept, takes in paths that start
// with a slash.
TEST(DriveMapTest, PathsLieUnderARootOnlyAtAWholeComponent) {
  struct Case {
    const char* Path;
    const char* Root;
    bool Under;
  };
  const Case cases[] = {
      {"/srv/c", "/srv/c", true},        {"/srv/c/", "/srv/c", true},
      {"/srv/c/opus/x", "/srv/c", true}, {"/srv/c2", "/srv/c", false},
      {"/srv/c2/x", "/srv/c", false},    {"/srv", "/srv/c", false},
      {"srv/c/x", "/srv/c", false},      {"/anything", "", true},
      {"relative", "", false},           {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUnderRoot(c.Path, c.Root), c.Under)
        << c.Path << " under " << c.Root;
  }
}

TEST(DriveMapTest, TheEnvironmentMapsTheDrives) {
  const test::ChildOutcome outcome = test::RunInChild([] {
    setenv("ZAPTA_DRIVE_C", "/srv/dos/c/", 1);
    // MapDrive refuses an empty root, but a variable set to the empty text leaves its drive
    // unmapped, as an unset one does, and the run goes on.
    setenv("ZAPTA_DRIVE_D", "", 1);
    unsetenv("ZAPTA_DRIVE_E");
    const DriveMap map = ReadDriveMap();
    std::string seen;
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

TEST(DriveMapTest, ARefusedRootEndsTheRun) {
  struct Case {
    const char* Value;
    std::string Message;
  };
  // Must outlive the table, since a row keeps the pointer from c_str().
  const std::string longRoot = "/" + std::string(kFixedCapacity, 'd');
  // The long message is cut at 101 characters: 37 up to and including the equals sign, then 64 of
  // the root.
  const Case cases[] = {
      {"dos/c", "Drive : root not absolute (ZAPTA_DRIVE_C=dos/c)"},
      {"C:\\", "Drive : root not absolute (ZAPTA_DRIVE_C=C:\\)"},
      {longRoot.c_str(),
       ("Drive : root too long (ZAPTA_DRIVE_C=" + longRoot).substr(0, 101)},
  };
  for (const Case& c : cases) {
    const test::ChildOutcome outcome = test::RunInChild([&] {
      setenv("ZAPTA_DRIVE_C", c.Value, 1);
      ReadDriveMap();
    });
    EXPECT_EQ(outcome.Stdout, c.Message);
    EXPECT_EQ(outcome.ExitCode, 1) << c.Value;
  }
}

}  // namespace
