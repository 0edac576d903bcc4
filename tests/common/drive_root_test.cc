// drive_root_test.cc - the drive-root rule itself, by the tables both
// programs' tests run through their own readers.
#include "common/drive_root.h"

#include <gtest/gtest.h>

#include <string>

#include "shared_rules.h"

namespace {

// Checks root parsing and the under-root test against the case tables of the shared rules, and the
// variable names at both ends of the drive range.
TEST(DriveRootTest, TheSharedTableOfRoots) {
  for (const test::DriveRootCase& c : test::DriveRootCases()) {
    // Preset to a marker, so a case that is not taken also proves that ParseDriveRoot left its
    // output alone.
    std::string_view root = "(unchanged)";
    const RootFault fault = ParseDriveRoot(c.Value, root);
    EXPECT_EQ(RootFaultText(fault), c.Reason) << c.Value;
    EXPECT_EQ(root, c.Taken ? c.Kept : "(unchanged)") << c.Value;
  }
}

TEST(DriveRootTest, TheSharedTableOfPathsUnderARoot) {
  for (const test::UnderRootCase& c : test::UnderRootCases()) {
    EXPECT_EQ(IsUnderRoot(c.Path, c.Root), c.Under)
        << c.Path << " under " << c.Root;
  }
}

TEST(DriveRootTest, TheVariableOfEachDrive) {
  EXPECT_STREQ(DriveVariableOf(0).Chars, "ZAPTA_DRIVE_A");
  // Ties the last index to Z, so a changed kDriveCount shows up here.
  EXPECT_STREQ(DriveVariableOf(kDriveCount - 1).Chars, "ZAPTA_DRIVE_Z");
}

}  // namespace
