// dos_path_test.cc - DOS paths into POSIX paths over a real directory tree,
// and POSIX names back into DOS form.
#include "dos/dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "capture.h"
#include "platform/system_calls.h"

namespace {

using test::ScopedTempDir;
using test::WriteFileBytes;

// Drive C: is <temp>/c, holding the tree a sysop's Linux files make:
// mixed case, and two names that differ only in case.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept without a final slash, although MapDrive gets one below. The map drops that slash, so
    // translated paths begin with exactly this text.
    root_ = dir_.Path() + "/c";
    // Parents come before their children, since mkdir makes one level at a time. Its result is not
    // checked, so a wrong order would show only as failed lookups in the tests.
    for (const char* d : {"/c", "/c/Opus", "/c/Opus/Files", "/c/Opus/Upload",
                          "/c/Opus/Files/sub"}) {
      ::mkdir((dir_.Path() + d).c_str(), 0755);
    }
    // ReadMe.txt and readme.txt need a file system that tells upper from lower case; elsewhere
    // they would be one file. In byte order R (0x52) comes before r (0x72), so ReadMe.txt is the
    // first of the two.
    for (const char* f : {"/c/Opus/Files/demo.zip", "/c/Opus/Files/ReadMe.txt",
                          "/c/Opus/Files/readme.txt", "/c/Opus/OPUS.LOG"}) {
      WriteFileBytes(dir_.Path() + f, "x");
    }
    map_ = EmptyDriveMap();
    ASSERT_EQ(MapDrive(map_, 'C', root_ + "/"), RootFault::None);
  }
  // SystemCalls is shared by the whole process. Without this, a test that replaces OpenDirectory
  // would leave later tests unable to read a directory.
  void TearDown() override { SystemCalls = kRealSystemCalls; }

  // The translated path, with the root written as "<c>"; or the outcome.
  std::string Translate(const std::string& path) {
    // Filled beforehand so that a call that reports Translated without writing a path shows up as
    // a mismatch.
    FixedString posix = MakeFixed("(untouched)");
    // Each outcome but Translated becomes a fixed word, so one table can list paths and refusals
    // side by side. Those words do not begin with "<c>", so they cannot be taken for a path under
    // the root.
    switch (TranslateDosPath(map_, path, posix)) {
      case DosPathOutcome::NotDosPath:
        return "not a DOS path";
      case DosPathOutcome::OutsideDrive:
        return "outside";
      case DosPathOutcome::DriveNotMapped:
        return "not mapped";
      case DosPathOutcome::TooLong:
        return "too long";
      case DosPathOutcome::Translated:
        break;
    }
    std::string text(View(posix));
    // The temporary directory differs from run to run, so its part is replaced by "<c>". A path
    // that does not begin with the root is left whole and then fails the comparison in full view.
    if (text.compare(0, root_.size(), root_) == 0) {
      text.replace(0, root_.size(), "<c>");
    }
    return text;
  }

  ScopedTempDir dir_;
  std::string root_;
  // Built anew for each test by SetUp, so a test may replace the map or set its current directory
  // without a trace in the next.
  DriveMap map_;
};

TEST_F(DosPathTest, ComponentsAreFoundCaseBlind) {
  struct Case {
    const char* Dos;
    const char* Posix;
  };
  // Both separators count, also mixed in one path. README.TXT has no exact match, and of the two
  // case-blind ones ReadMe.txt comes first in byte order. A final separator is kept when written
  // and not added when absent, so "C:\" gives "<c>/" but "C:" gives "<c>". With no current
  // directory set, "C:OPUS" starts at the root.
  const Case cases[] = {
      {"C:\\OPUS\\FILES\\DEMO.ZIP", "<c>/Opus/Files/demo.zip"},
      {"c:\\opus\\files\\demo.zip", "<c>/Opus/Files/demo.zip"},
      {"C:/OPUS/FILES/DEMO.ZIP", "<c>/Opus/Files/demo.zip"},
      {"C:\\OPUS/Files\\Demo.Zip", "<c>/Opus/Files/demo.zip"},
      {"C:\\OPUS\\OPUS.LOG", "<c>/Opus/OPUS.LOG"},
      // An exact match first, else the first case-blind one in byte order.
      {"C:\\OPUS\\FILES\\readme.txt", "<c>/Opus/Files/readme.txt"},
      {"C:\\OPUS\\FILES\\ReadMe.txt", "<c>/Opus/Files/ReadMe.txt"},
      {"C:\\OPUS\\FILES\\README.TXT", "<c>/Opus/Files/ReadMe.txt"},
      {"C:\\OPUS\\FILES\\rEADME.TXT", "<c>/Opus/Files/ReadMe.txt"},
      // A directory keeps its final separator.
      {"C:\\OPUS\\UPLOAD\\", "<c>/Opus/Upload/"},
      {"C:\\OPUS\\UPLOAD", "<c>/Opus/Upload"},
      {"C:\\OPUS\\FILES\\SUB\\", "<c>/Opus/Files/sub/"},
      {"C:\\", "<c>/"},
      {"C:", "<c>"},
      {"C:OPUS", "<c>/Opus"},
  };
  for (const Case& c : cases) EXPECT_EQ(Translate(c.Dos), c.Posix) << c.Dos;
}

TEST_F(DosPathTest, MissingComponentsAreKeptAsWritten) {
  struct Case {
    const char* Dos;
    const char* Posix;
  };
  // Once a component is not found, those after it keep their letters too: below NoDir, Files and
  // DEMO.ZIP are not looked up. A missing name is no error, since a file about to be received does
  // not exist yet. The part that was found still takes its real spelling, as Opus does here.
  const Case cases[] = {
      {"C:\\OPUS\\FILES\\NEW.ZIP", "<c>/Opus/Files/NEW.ZIP"},
      {"C:\\OPUS\\NoDir\\Files\\DEMO.ZIP", "<c>/Opus/NoDir/Files/DEMO.ZIP"},
      {"C:\\NODIR\\UPLOAD\\", "<c>/NODIR/UPLOAD/"},
      // Under a file nothing can be found.
      {"C:\\OPUS\\FILES\\DEMO.ZIP\\X", "<c>/Opus/Files/demo.zip/X"},
  };
  for (const Case& c : cases) EXPECT_EQ(Translate(c.Dos), c.Posix) << c.Dos;
}

TEST_F(DosPathTest, DotsAndEmptyComponentsStayInsideTheDrive) {
  struct Case {
    const char* Dos;
    const char* Posix;
  };
  // A ".." takes back the component before it, whether or not that one exists: after NODIR\.. the
  // search for FILES goes on in Opus. A path that steps above the root at any point is outside,
  // even if it would come back, as "C:/../c/OPUS" would.
  const Case cases[] = {
      {"C:\\OPUS\\.\\FILES\\\\DEMO.ZIP", "<c>/Opus/Files/demo.zip"},
      {"C:\\OPUS\\FILES\\..\\OPUS.LOG", "<c>/Opus/OPUS.LOG"},
      {"C:\\OPUS\\NODIR\\..\\FILES\\DEMO.ZIP", "<c>/Opus/Files/demo.zip"},
      {"C:\\OPUS\\..", "<c>"},
      {"C:\\OPUS\\..\\", "<c>/"},
      {"C:\\..", "outside"},
      {"C:..", "outside"},
      {"C:\\OPUS\\..\\..\\etc\\passwd", "outside"},
      {"C:\\OPUS\\FILES\\..\\..\\..\\", "outside"},
      {"C:/../c/OPUS", "outside"},
  };
  for (const Case& c : cases) EXPECT_EQ(Translate(c.Dos), c.Posix) << c.Dos;
}

TEST_F(DosPathTest, OnlyDriveLetterPathsOfMappedDrivesAreTranslated) {
  // With at least one drive mapped, a letter without a root is told apart from a path that has no
  // drive letter, so a caller can refuse the first and keep the second.
  EXPECT_EQ(Translate("D:\\OPUS\\X"), "not mapped");
  EXPECT_EQ(Translate("z:x"), "not mapped");
  EXPECT_EQ(Translate("OPUS.LOG"), "not a DOS path");
  EXPECT_EQ(Translate("/opus/files/demo.zip"), "not a DOS path");
  EXPECT_EQ(Translate("1:\\x"), "not a DOS path");
  EXPECT_EQ(Translate(""), "not a DOS path");
  // With no drive mapped at all, translation is off, and even a path with a drive letter is
  // reported as no DOS path.
  map_ = EmptyDriveMap();
  EXPECT_EQ(Translate("C:\\OPUS\\FILES\\DEMO.ZIP"), "not a DOS path");
}

// Paths without a drive letter, taken as DOS takes them from the directory
// the driver runs in, here C:\OPUS\FILES.
TEST_F(DosPathTest, RelativePathsAreTakenFromTheCurrentDirectory) {
  // The POSIX directory is turned into DOS form, in upper case and with a final backslash, before
  // it is kept in the map.
  SetDosCurrentDirectory(map_, root_ + "/Opus/Files/");
  ASSERT_EQ(std::string(View(map_.CurrentDirectory)), "C:\\OPUS\\FILES\\");
  struct Case {
    const char* Dos;
    const char* Posix;
  };
  // From C:\OPUS\FILES two ".." reach the root and a third leaves the drive. A leading backslash
  // starts at the root of the current drive, while a leading slash marks a POSIX path and is left
  // alone. A slash further on is a separator, as in sub/NEW.ZIP.
  const Case cases[] = {
      {"DEMO.ZIP", "<c>/Opus/Files/demo.zip"},
      {"readme.TXT", "<c>/Opus/Files/ReadMe.txt"},
      {"SUB\\", "<c>/Opus/Files/sub/"},
      {"sub/NEW.ZIP", "<c>/Opus/Files/sub/NEW.ZIP"},
      {".\\DEMO.ZIP", "<c>/Opus/Files/demo.zip"},
      {"..\\OPUS.LOG", "<c>/Opus/OPUS.LOG"},
      {"\\OPUS\\UPLOAD\\", "<c>/Opus/Upload/"},
      {"\\", "<c>/"},
      {"..\\..\\..\\etc\\passwd", "outside"},
      {"\\..\\x", "outside"},
      // POSIX paths and the empty path stay as they are.
      {"/opus/files/demo.zip", "not a DOS path"},
      {"", "not a DOS path"},
      {"1:\\x", "not a DOS path"},
  };
  for (const Case& c : cases) EXPECT_EQ(Translate(c.Dos), c.Posix) << c.Dos;

  // The current directory on no mapped drive: a "\" names no drive.
  SetDosCurrentDirectory(map_, dir_.Path() + "/elsewhere");
  EXPECT_EQ(std::string(View(map_.CurrentDirectory)), "");
  EXPECT_EQ(Translate("FILES\\DEMO.ZIP"), "not mapped");
  EXPECT_EQ(Translate("\\OPUS\\X.ZIP"), "not mapped");
  EXPECT_EQ(Translate("DEMO.ZIP"), "not a DOS path");
  EXPECT_EQ(Translate("files/demo.zip"), "not a DOS path");
}

TEST_F(DosPathTest, TheCurrentDosDirectory) {
  struct Case {
    std::string Posix;
    const char* Dos;
  };
  // The conversion goes by the text alone: Node1 is not in the tree and still gets a DOS form. A
  // directory above the root has none, and one too long to be held gives an empty text, not a cut
  // one.
  const Case cases[] = {
      {root_ + "/Opus/Node1/", "C:\\OPUS\\NODE1\\"},
      {root_ + "/Opus/Node1", "C:\\OPUS\\NODE1\\"},
      {root_ + "/", "C:\\"},
      {root_, "C:\\"},
      {dir_.Path() + "/", ""},
      {root_ + "/" + std::string(std::size_t(kFixedCapacity), 'x'), ""},
  };
  for (const Case& c : cases) {
    // The same map serves all rows, so the empty results also show that a failed conversion clears
    // the directory set by the row before.
    SetDosCurrentDirectory(map_, c.Posix);
    EXPECT_EQ(std::string(View(map_.CurrentDirectory)), c.Dos) << c.Posix;
  }
  DriveMap none = EmptyDriveMap();
  SetDosCurrentDirectory(none, root_ + "/");
  EXPECT_EQ(std::string(View(none.CurrentDirectory)), "");
}

// The work files of a node directory, as a DOS program in an emulator
// leaves them (upper case) or a sysop writes them by hand.
TEST_F(DosPathTest, WorkFilesAreFoundCaseBlindInTheCurrentDirectory) {
  struct Row {
    const char* Name;
    std::vector<std::string> Present;
    const char* Wanted;
    const char* Found;
  };
  // The whole name has to match, so EZAPTA01.LOG.OLD does not serve for EZapta01.log. Where two
  // names differ only in case, the exact one wins; without it EZAPTA01.LOG comes before
  // ezapta01.log, as E (0x45) sorts before e (0x65).
  const Row rows[] = {
      {"upper case", {"EZAPTA01.CTL"}, "EZapta01.ctl", "EZAPTA01.CTL"},
      {"lower case", {"ezapta01.ctl"}, "EZapta01.ctl", "ezapta01.ctl"},
      {"mixed case", {"eZaPtA01.Ctl"}, "EZapta01.ctl", "eZaPtA01.Ctl"},
      {"exact name", {"EZapta01.ctl"}, "EZapta01.ctl", "EZapta01.ctl"},
      {"two in case, the exact one first",
       {"EZAPTA01.LOG", "EZapta01.log"},
       "EZapta01.log",
       "EZapta01.log"},
      {"two in case, none exact: the first in byte order",
       {"ezapta01.log", "EZAPTA01.LOG"},
       "EZapta01.log",
       "EZAPTA01.LOG"},
      {"none: the name as written",
       {"EZapta02.log"},
       "EZapta01.log",
       "EZapta01.log"},
      {"a longer name is no match",
       {"EZAPTA01.LOG.OLD"},
       "EZapta01.log",
       "EZapta01.log"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // A directory for each row, made current while the row runs, so that files of an earlier row
    // cannot match.
    test::ScopedTempDir node;
    for (const std::string& name : row.Present) WriteFileBytes(name, "x");
    // No row creates xfer01.log, so the second name must come back unchanged whatever happens to
    // the first. The count passed below has to equal the size of this array.
    FixedString names[] = {MakeFixed(row.Wanted), MakeFixed("xfer01.log")};
    FindInCurrentDirectory(map_, names, 2);
    EXPECT_EQ(std::string(View(names[0])), row.Found);
    EXPECT_EQ(std::string(View(names[1])), "xfer01.log");

    // With no drive mapped every name is used exactly as written.
    FixedString plain[] = {MakeFixed(row.Wanted)};
    FindInCurrentDirectory(EmptyDriveMap(), plain, 1);
    EXPECT_EQ(std::string(View(plain[0])), row.Wanted);
  }
}

TEST_F(DosPathTest, AnUnreadableCurrentDirectoryKeepsTheNamesWritten) {
  // This file would match case-blind, so the name stays as written only because the directory
  // cannot be opened.
  WriteFileBytes(dir_.Path() + "/EZAPTA01.CTL", "x");
  // A lambda without captures can stand in for the function pointer. It fails as opendir does,
  // with a null result and errno set; TearDown puts the real call back.
  SystemCalls.OpenDirectory = [](const char*) -> DIR* {
    errno = EACCES;
    return nullptr;
  };
  FixedString names[] = {MakeFixed("EZapta01.ctl")};
  FindInCurrentDirectory(map_, names, 1);
  EXPECT_EQ(std::string(View(names[0])), "EZapta01.ctl");
}

TEST_F(DosPathTest, APathThatCannotBeHeldWholeIsTooLong) {
  // Root, separator and room together make exactly kFixedCapacity characters, which is one too
  // many. With a root of 20 characters, room has kFixedCapacity - 21, and 20 + 1 + that is the
  // capacity. One character less fits, as the second check shows.
  const std::string room(std::size_t(kFixedCapacity) - root_.size() - 1, 'A');
  EXPECT_EQ(Translate("C:\\" + room), "too long");
  EXPECT_EQ(Translate("C:\\" + room.substr(1)), "<c>/" + room.substr(1));
  // A ".." cannot bring a path back that was cut on the way.
  EXPECT_EQ(Translate("C:\\" + room + "\\..\\X"), "too long");
}

TEST_F(DosPathTest, ARootAtSlashServesTheWholeTree) {
  map_ = EmptyDriveMap();
  // A root of "/" is kept as an empty text, so the separator before the first component is the
  // only slash and the path does not begin with two.
  ASSERT_EQ(MapDrive(map_, 'D', "/"), RootFault::None);
  FixedString posix;
  // The path under D: walks the real tree from the top, so the temporary directory is found by its
  // exact name and C/OPUS case-blind as c/Opus.
  ASSERT_EQ(TranslateDosPath(map_, "D:" + dir_.Path() + "/C/OPUS", posix),
            DosPathOutcome::Translated);
  EXPECT_EQ(View(posix), root_ + "/Opus");
  ASSERT_EQ(TranslateDosPath(map_, "D:\\", posix), DosPathOutcome::Translated);
  EXPECT_EQ(View(posix), "/");
  // POSIX takes "/.." as "/", but the drive's rule still holds here: a step above the root is
  // refused.
  EXPECT_EQ(TranslateDosPath(map_, "D:\\..", posix),
            DosPathOutcome::OutsideDrive);
}

TEST_F(DosPathTest, AnUnreadableDirectoryHoldsNoMatch) {
  // No directory can be listed, so every component keeps the letters it was written with and the
  // path is still translated under the root.
  SystemCalls.OpenDirectory = [](const char*) -> DIR* {
    errno = EACCES;
    return nullptr;
  };
  EXPECT_EQ(Translate("C:\\OPUS\\FILES\\DEMO.ZIP"), "<c>/OPUS/FILES/DEMO.ZIP");
}

// DosFormOf through a map of two drives, one nested in the other.
std::string DosForm(const std::string& posix) {
  // D: lies inside C:, and its root is given with a final slash, so the table can check both the
  // choice between nested roots and the dropped slash.
  DriveMap map = EmptyDriveMap();
  MapDrive(map, 'C', "/srv/c");
  MapDrive(map, 'D', "/srv/c/d/");
  MapDrive(map, 'E', "/srv/e");
  FixedString dos = MakeFixed("(untouched)");
  switch (DosFormOf(map, posix, dos)) {
    case DosFormOutcome::NotUnderRoot:
      return "as it is";
    case DosFormOutcome::TooLong:
      return "too long";
    case DosFormOutcome::Converted:
      break;
  }
  return std::string(View(dos));
}

TEST(DosFormTest, NamesUnderARootAreWrittenInDosForm) {
  struct Case {
    const char* Posix;
    const char* Dos;
  };
  // The longest root that fits wins, so /srv/c/d/x.zip is on D: and not C:\D\X.ZIP. A root fits
  // only up to the end of a component: /srv/c/dd stays on C:, and /srv/c2 is under no root.
  // Doubled slashes become one backslash, and the root itself gets its final backslash.
  const Case cases[] = {
      {"/srv/c/opus/files/demo.zip", "C:\\OPUS\\FILES\\DEMO.ZIP"},
      {"/srv/c/Opus/Files/ReadMe.txt", "C:\\OPUS\\FILES\\README.TXT"},
      {"/srv/c/opus//upload/NEW.ZIP", "C:\\OPUS\\UPLOAD\\NEW.ZIP"},
      {"/srv/c", "C:\\"},
      {"/srv/c/", "C:\\"},
      {"/srv/c/d/x.zip", "D:\\X.ZIP"},
      {"/srv/c/dd/x.zip", "C:\\DD\\X.ZIP"},
      {"/srv/e/a_b.txt", "E:\\A_B.TXT"},
      {"/srv/c2/x.zip", "as it is"},
      {"/srv/x.zip", "as it is"},
      {"srv/c/x.zip", "as it is"},
      {"", "as it is"},
  };
  for (const Case& c : cases) EXPECT_EQ(DosForm(c.Posix), c.Dos) << c.Posix;
}

TEST(DosFormTest, NoMapMeansNoChange) {
  FixedString dos = MakeFixed("(untouched)");
  EXPECT_EQ(DosFormOf(EmptyDriveMap(), "/srv/c/x", dos),
            DosFormOutcome::NotUnderRoot);
  // When there is nothing to convert, the output is not touched, so a caller must go by the
  // outcome and use its own name.
  EXPECT_EQ(View(dos), "(untouched)");
}

TEST(DosFormTest, AFormThatCannotBeHeldWholeIsTooLong) {
  DriveMap map = EmptyDriveMap();
  MapDrive(map, 'C', "/");
  FixedString dos;
  // "/" + rest becomes "C:\" + rest: two characters longer.
  const std::string fits(std::size_t(kFixedCapacity) - 4, 'a');
  ASSERT_EQ(DosFormOf(map, "/" + fits, dos), DosFormOutcome::Converted);
  EXPECT_EQ(View(dos), "C:\\" + std::string(fits.size(), 'A'));
  EXPECT_EQ(DosFormOf(map, "/" + fits + "b", dos), DosFormOutcome::TooLong);
}

}  // namespace
