// dos_names_test.cc - DOS 8.3 names for uploads, the drive roots the
// engine inherits, and storing an upload under a name unique to DOS.
#include "store/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "capture.h"
#include "platform/system_calls.h"
#include "store/drive_roots.h"
#include "store/staging.h"

namespace vizave {
namespace {

// A sent name splits at its last dot. Dots and spaces elsewhere are dropped, so "archive.tar.gz"
// gives ARCHIVET and GZ, cut to eight and three characters. Each other byte DOS forbids turns into
// one underscore, both bytes of a UTF-8 letter included. Device names such as CON gain an
// underscore, and a name with nothing left becomes UPLOAD.
TEST(DosNamesTest, MakeDosName) {
  struct Row {
    std::string Sent;
    std::string Dos;
  } rows[] = {
      {"readme.txt", "README.TXT"},
      {"README.TXT", "README.TXT"},
      {"ReadMe.Txt", "README.TXT"},
      {"my long name.tar.gz", "MYLONGNA.GZ"},
      {"archive.tar.gz", "ARCHIVET.GZ"},
      {"letter.html", "LETTER.HTM"},
      {"noextension", "NOEXTENS"},
      {"a", "A"},
      {"trailing.", "TRAILING"},
      {".profile", "PROFILE"},
      {"...dots.txt", "DOTS.TXT"},
      {"  lead.txt", "LEAD.TXT"},
      {"a+b,c;d=e[f]g.z|p", "A_B_C_D_.Z_P"},
      {"q\"s*t:u<v>w?.x", "Q_S_T_U_.X"},
      {"ok!#$%&'()-@^_`{}~.1", "OK!#$%&'.1"},
      {std::string("c\x01"
                   "d\x7f.e\xc3\xa9",
                   8),
       "C_D_.E__"},
      {"..", "UPLOAD"},
      {"", "UPLOAD"},
      {". .txt", "TXT"},
      {"con", "CON_"},
      {"con.txt", "CON_.TXT"},
      {"Nul.zip", "NUL_.ZIP"},
      {"com1", "COM1_"},
      {"lpt9.prn", "LPT9_.PRN"},
      {"clock$", "CLOCK$_"},
      {"console.txt", "CONSOLE.TXT"},
      {"com10", "COM10"},
  };
  for (const Row& row : rows) {
    // Suffix 0 adds nothing to the text, so these rows check MakeDosName alone.
    EXPECT_EQ(DosNameText(MakeDosName(row.Sent), 0), row.Dos) << row.Sent;
  }
}

// The tilde and the number count among the eight characters, so the base gives up only what they
// need: "~12" leaves five of README, while A is short enough to stay whole.
TEST(DosNamesTest, SuffixesKeepTheExtensionAndTheEightCharacters) {
  struct Row {
    DosName Name;
    int Suffix;
    std::string Text;
  } rows[] = {
      {{"OLDFILE", "ZIP"}, 1, "OLDFIL~1.ZIP"},
      {{"OLDFILE", "ZIP"}, 2, "OLDFIL~2.ZIP"},
      {{"A", "ZIP"}, 1, "A~1.ZIP"},
      {{"README", "TXT"}, 12, "READM~12.TXT"},
      {{"MYLONGNA", "GZ"}, 999, "MYLO~999.GZ"},
      {{"NOEXT", ""}, 1, "NOEXT~1"},
      {{"NOEXT", ""}, 0, "NOEXT"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DosNameText(row.Name, row.Suffix), row.Text) << row.Text;
  }
}

// Case folds for ASCII letters alone: the last pair is a small and a capital accented E in UTF-8,
// and they stay different names.
TEST(DosNamesTest, SameDosNameIgnoresLetterCaseOnly) {
  EXPECT_TRUE(SameDosName("oldfile.zip", "OLDFILE.ZIP"));
  EXPECT_TRUE(SameDosName("OldFile.Zip", "OLDFILE.ZIP"));
  EXPECT_FALSE(SameDosName("oldfile.zi", "OLDFILE.ZIP"));
  EXPECT_FALSE(SameDosName("oldfile_zip", "OLDFILE.ZIP"));
  EXPECT_FALSE(SameDosName("caf\xc3\xa9", "CAF\xc3\x89"));
}

// Plays one upload session against a real temporary directory. Every Store in a test shares
// staging_ and taken_, so a later upload meets the names that earlier ones took.
class StoreDosUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    upload_ = dir_.Path() + "/Upload";
    ::mkdir(upload_.c_str(), 0755);
  }
  void TearDown() override { RemoveStaging(staging_); }
  // The staging directory in the upload directory of the moment.
  std::string StagingPath() {
    // stagingFor_ starts empty, so the first call makes the staging directory. A test can
    // therefore point upload_ elsewhere beforehand; later calls reuse what was made.
    if (stagingFor_ != upload_) {
      RemoveStaging(staging_);
      std::string error;
      // EXPECT rather than ASSERT, as a fatal assertion cannot be used in a function that returns
      // a value.
      EXPECT_TRUE(MakeStaging(upload_, staging_, error)) << error;
      stagingFor_ = upload_;
      // Taken names belong to one upload directory, so they are forgotten when it changes.
      taken_ = DosNamesTaken();
    }
    return upload_ + "/" + staging_.Name;
  }
  // Stages `name` holding `bytes` and stores it; the stored name.
  std::string Store(const std::string& name, const std::string& bytes) {
    test::WriteFileBytes(StagingPath() + "/" + name, bytes);
    std::string stored, error;
    if (!StoreDosUpload(staging_, name, upload_, MakeDosName(name), taken_,
                        stored, error)) {
      return "failed: " + error;
    }
    // The stored name comes back as a full path; the extra one skips the slash.
    return stored.substr(upload_.size() + 1);
  }
  test::ScopedTempDir dir_;
  std::string upload_, stagingFor_;
  Staging staging_;
  DosNamesTaken taken_;
};

TEST_F(StoreDosUploadTest, NamesAreUniqueAsDosSeesThem) {
  test::WriteFileBytes(upload_ + "/oldfile.zip", "old");
  test::WriteFileBytes(upload_ + "/OLDFIL~1.ZIP", "older");
  // The lower-case oldfile.zip blocks OLDFILE.ZIP and the older upload blocks ~1, so ~2 is the
  // first free form.
  EXPECT_EQ(Store("oldfile.zip", "new"), "OLDFIL~2.ZIP");
  EXPECT_EQ(Store("readme.txt", "1"), "README.TXT");
  EXPECT_EQ(Store("ReadMe.TXT", "2"), "README~1.TXT");
  EXPECT_EQ(Store("my long name.tar.gz", "3"), "MYLONGNA.GZ");
  EXPECT_EQ(test::ReadFileBytes(upload_ + "/oldfile.zip"), "old");
  EXPECT_EQ(test::ReadFileBytes(upload_ + "/OLDFIL~1.ZIP"), "older");
  EXPECT_EQ(test::ReadFileBytes(upload_ + "/OLDFIL~2.ZIP"), "new");
  EXPECT_EQ(test::ReadFileBytes(upload_ + "/README.TXT"), "1");
  EXPECT_EQ(test::ReadFileBytes(upload_ + "/README~1.TXT"), "2");
  struct stat info;
  ASSERT_EQ(::stat((upload_ + "/MYLONGNA.GZ").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  // Storing must leave nothing behind in staging.
  EXPECT_FALSE(test::PathExists(StagingPath() + "/my long name.tar.gz"));
}

// The directory is read once a session; a name someone makes there later,
// in other letter case, is still seen when it blocks the one chosen.
TEST_F(StoreDosUploadTest, ANameMadeDuringTheSessionIsSeenToo) {
  // This first store has the directory read, so the two files made next are missing from taken_.
  EXPECT_EQ(Store("first.txt", "1"), "FIRST.TXT");
  test::WriteFileBytes(upload_ + "/LATE.TXT", "made meanwhile");
  test::WriteFileBytes(upload_ + "/late~1.txt", "made meanwhile too");
  // Where the file system tells case apart, LATE~1.TXT could be created beside late~1.txt; getting
  // ~2 shows that the other spelling was noticed.
  EXPECT_EQ(Store("late.txt", "2"), "LATE~2.TXT");
  EXPECT_EQ(test::ReadFileBytes(upload_ + "/LATE.TXT"), "made meanwhile");
}

int DirectoryReads = 0;
// Forwards to kRealSystemCalls, since going through SystemCalls would call this function again
// while it is installed.
DIR* CountedOpenDirectoryOf(int fd) {
  ++DirectoryReads;
  return kRealSystemCalls.OpenDirectoryOf(fd);
}

// Storing stays linear in the batch: the upload directory is read once a
// session, not once a file.
TEST_F(StoreDosUploadTest, TheDirectoryIsReadOnceASession) {
  // Staging is made before counting starts, so directories opened for that do not count.
  StagingPath();
  DirectoryReads = 0;
  SystemCalls.OpenDirectoryOf = CountedOpenDirectoryOf;
  for (int i = 0; i < 50; ++i) Store("file.txt", std::to_string(i));
  // SystemCalls is shared by the whole program, so it is put back before anything else runs.
  SystemCalls = kRealSystemCalls;
  EXPECT_EQ(1, DirectoryReads);
  // The first file takes FILE.TXT and file i takes FILE~i.TXT, so the last, holding "49", is
  // FILE~49.TXT.
  EXPECT_EQ("49", test::ReadFileBytes(upload_ + "/FILE~49.TXT"));
}

// Every numbered form taken: a random one, never a failure.
TEST_F(StoreDosUploadTest, NamesNeverRunOut) {
  // Number 0 is the plain X.ZIP, so this takes it and all of ~1 to ~999.
  for (int n = 0; n <= 999; ++n)
    test::WriteFileBytes(upload_ + "/" + DosNameText(MakeDosName("x.zip"), n),
                         "taken");
  const std::string stored = Store("x.zip", "mine");
  // Eight characters, a dot and three more make 12. The check is fatal because substr(8) throws on
  // a name shorter than that.
  ASSERT_EQ(stored.size(), 12u) << stored;
  EXPECT_EQ(stored.substr(0, 2), "X~");
  EXPECT_EQ(stored.substr(8), ".ZIP");
  EXPECT_EQ(test::ReadFileBytes(upload_ + "/" + stored), "mine");
}

TEST_F(StoreDosUploadTest, ADirectoryOfTheNameIsNotReplacedEither) {
  ::mkdir((upload_ + "/Sub.Dir").c_str(), 0755);
  EXPECT_EQ(Store("sub.dir", "x"), "SUB~1.DIR");
}

TEST_F(StoreDosUploadTest, APathTheDriverCannotReadWholeIsRefused) {
  // The driver reads at most 179 characters of a logged path whole.
  upload_ = dir_.Path() + "/" + std::string(170 - dir_.Path().size() - 1, 'u');
  ASSERT_EQ(upload_.size(), 170u);
  ::mkdir(upload_.c_str(), 0755);
  // 170 characters plus the 11 of "/README.TXT" make 181, over the limit of 179; "/A" makes only
  // 172, so the next store succeeds in the same directory.
  EXPECT_EQ(Store("readme.txt", "1"),
            "failed: upload directory too long for the DOS name " + upload_ +
                "/README.TXT");
  EXPECT_EQ(Store("a", "2"), "A");
  // A refused upload stays in staging under its sent name.
  EXPECT_TRUE(test::PathExists(StagingPath() + "/readme.txt"));
  EXPECT_FALSE(test::PathExists(upload_ + "/README.TXT"));
}

}  // namespace
}  // namespace vizave
