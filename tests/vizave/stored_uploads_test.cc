// stored_uploads_test.cc - uploads noted as they are stored, and taken
// back only while their names lead to the very files stored.
#include "store/stored_uploads.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "capture.h"
#include "store/staging.h"

namespace vizave {
namespace {

TEST(StoredUploadsTest, WithdrawsTheVeryFilesStored) {
  test::ScopedTempDir directory;
  // Uploads other tests of this program stored are forgotten first (their
  // directories are gone with them).
  WithdrawStoredUploads("an earlier test stored it", [](const std::string&) {});
  const std::string upload = directory.Path() + "/up";
  ASSERT_EQ(0, mkdir(upload.c_str(), 0755));
  Staging staging;
  std::string error;
  ASSERT_TRUE(MakeStaging(upload, staging, error)) << error;
  const std::string staged = upload + "/" + staging.Name + "/";
  test::WriteFileBytes(staged + "a", "first");
  test::WriteFileBytes(staged + "b", "second");
  test::WriteFileBytes(upload + "/a", "was there before");
  std::string storedA, storedB;
  ASSERT_TRUE(StoreUpload(staging, "a", upload, "a", storedA, error)) << error;
  ASSERT_TRUE(StoreUpload(staging, "b", upload, "b", storedB, error)) << error;
  // The note has no name: the staging directory goes, the note stays.
  RemoveStaging(staging);
  ASSERT_EQ(upload + "/a.1", storedA);
  ASSERT_EQ(2u, StoredUploadCount());

  // b swapped for another file under its name
  ASSERT_EQ(0, rename(storedB.c_str(), (upload + "/moved").c_str()));
  test::WriteFileBytes(storedB, "another's");
  std::vector<std::string> messages;
  WithdrawStoredUploads("it could not be logged",
                        [&](const std::string& m) { messages.push_back(m); });
  ASSERT_EQ(2u, messages.size());
  EXPECT_EQ("upload withdrawn, as it could not be logged: " + storedA,
            messages[0]);
  EXPECT_EQ("cannot withdraw the upload " + storedB +
                " (it could not be logged): the name is another file's now",
            messages[1]);
  EXPECT_FALSE(test::PathExists(storedA));
  EXPECT_EQ("was there before", test::ReadFileBytes(upload + "/a"));
  EXPECT_EQ("another's", test::ReadFileBytes(storedB));
  EXPECT_EQ(0u, StoredUploadCount());
}

}  // namespace
}  // namespace vizave
