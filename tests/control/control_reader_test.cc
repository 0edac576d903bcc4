// control_reader_test.cc - real control files read by the four readers in
// their order: Modem values, paths, the transfer direction and the send
// list's bytes, compared whole.
#include "control/control_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "control_file.h"

namespace {

using test::ReadControl;
using test::Reading;

// The head of the example file, up to the entries, with CR LF line ends.
const std::string kHead =
    "Modem 1 960 0 0 960\r\n"
    "Log C:\\OPUS\\OPUS.LOG\r\n"
    "Uploads C:\\OPUS\\UPLOAD\\\r\n"
    "Downloads C:\\OPUS\\FILES\\\r\n";

// The names come out as the control file spells them, because the fixture reads with an empty
// drive map and so no path is translated. Each name ends with CR LF, the last one too.
const std::string kExampleList =
    "C:\\OPUS\\FILES\\DEMO.ZIP\r\nC:\\OPUS\\FILES\\README.TXT\r\n";

// Each test gets its own fresh directory, but the rows of one test share it, and every ReadControl
// call writes the control file anew over the one before.
class ControlReaderTest : public test::ControlFileTest {};

TEST_F(ControlReaderTest, ExampleFile) {
  const Reading r = ReadControl(kHead +
                                "Send C:\\OPUS\\FILES\\DEMO.ZIP\r\n"
                                "Send C:\\OPUS\\FILES\\README.TXT\r\n");
  EXPECT_EQ(1, r.Modem.Port);
  // The digits are read as hexadecimal, so the text 960 gives 0x960, which is 2400 in decimal.
  EXPECT_EQ(0x960u, r.Modem.LineRate);
  EXPECT_EQ(0, r.Modem.Third);
  EXPECT_EQ(0, r.Modem.Fourth);
  EXPECT_EQ(0x960, r.Modem.LinkRate);
  EXPECT_EQ("C:\\OPUS\\OPUS.LOG", r.Log);
  EXPECT_EQ("C:\\OPUS\\UPLOAD\\", r.Upload);
  EXPECT_EQ("C:\\OPUS\\FILES\\", r.Download);
  EXPECT_EQ(Direction::Send, r.Way);
  EXPECT_EQ(kExampleList, r.SendList);
}

TEST_F(ControlReaderTest, ModemValues) {
  struct Row {
    const char* Name;
    std::string Bytes;
    ModemSettings Expected;
  };
  // All three keywords stand on one line: the readers look for items between blanks, so a keyword
  // need not begin a line. The tail is also needed because a missing keyword would end the run.
  const std::string rest = "Log L Uploads U Downloads D\r\n";
  // A value above 16 bits loses its high digits: 10001 gives 1, 1FFFF gives 0xFFFF and 12345 gives
  // 0x2345. A character that is no hexadecimal digit is passed over without ending the number, so
  // 9Z6 gives 0x96 and a lone x gives 0.
  const Row rows[] = {
      {"one line", "Modem 2 2580 3 4 4b0\r\n", {2, 0x2580, 3, 4, 0x4B0}},
      {"five lines",
       "Modem\r\n2\r\n2580\r\n3\r\n4\r\n4B0\r\n",
       {2, 0x2580, 3, 4, 0x4B0}},
      {"values after other text",
       "; OPUS task 1\r\nMODEM\t1 ff 0 0 FF\r\n",
       {1, 0xFF, 0, 0, 0xFF}},
      {"low 16 bits kept",
       "Modem 10001 1FFFF 0 0 12345\r\n",
       {1, 0xFFFF, 0, 0, 0x2345}},
      {"not hexadecimal", "Modem 1 9Z6 x 0 960\r\n", {1, 0x96, 0, 0, 0x960}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // Port 2 and its line: /dev/null too.
    setenv("ZAPTA_PORT2", "/dev/null", 1);
    const Reading r = ReadControl(row.Bytes + rest);
    EXPECT_EQ(row.Expected.Port, r.Modem.Port);
    EXPECT_EQ(row.Expected.LineRate, r.Modem.LineRate);
    EXPECT_EQ(row.Expected.Third, r.Modem.Third);
    EXPECT_EQ(row.Expected.Fourth, r.Modem.Fourth);
    EXPECT_EQ(row.Expected.LinkRate, r.Modem.LinkRate);
    EXPECT_EQ("L", r.Log);
    EXPECT_EQ("U", r.Upload);
    EXPECT_EQ("D", r.Download);
  }
  // The fixture's TearDown clears only port 1, so port 2 must be cleared here or it would stay set
  // for later tests in this process.
  unsetenv("ZAPTA_PORT2");
}

// The line is measured by the main sequence, not here: even a port whose
// device is missing leaves the file's rate.
TEST_F(ControlReaderTest, TheFileRateIsRead) {
  // This replaces the /dev/null that SetUp gave port 1; TearDown unsets the variable whatever its
  // value.
  setenv("ZAPTA_PORT1", "/nonexistent/ttyS0", 1);
  const Reading r = ReadControl(kHead + "Get C:\\OPUS\\UPLOAD\\\r\n");
  EXPECT_EQ(0x960u, r.Modem.LineRate);
  EXPECT_EQ(0x960, r.Modem.LinkRate);
}

TEST_F(ControlReaderTest, KeywordsAndPaths) {
  struct Row {
    const char* Name;
    std::string Bytes;
    std::string Log, Upload, Download;
  };
  // This length must stay below kFixedCapacity: a name of that many characters is refused and ends
  // the run.
  const std::string name179(179, 'N');
  // A keyword has to match a whole item, so Log=C:\X and Logs are passed over and the search goes
  // on to the next Log. An end-of-file mark glued to an item is dropped from it, so Uploads with a
  // mark still matches, and the marks standing alone before c are skipped. A keyword that is the
  // last item gives an empty path, while a keyword that is absent ends the run.
  const Row rows[] = {
      {"any letter case",
       "modem 1 960 0 0 960\r\nLOG a\r\nuPLOADS b\r\nDOWNLOADS c\r\n", "a", "b",
       "c"},
      {"keyword glued to its value is not found",
       "Modem 1 960 0 0 960\r\nLog=C:\\X\r\nLog C:\\Y\r\n"
       "Uploads=U\r\nUploads V Downloads W\r\n",
       "C:\\Y", "V", "W"},
      {"values on the next lines",
       "Modem 1 960 0 0 960\r\nLog\r\n\r\n  a\r\nUploads\r\nb\r\nDownloads\tc",
       "a", "b", "c"},
      {"keywords inside other items are not found",
       "Modem 1 960 0 0 960\r\nLogs x\r\nCatalog y\r\nLog a\r\n"
       "Uploads b\r\nDownloads c\r\n",
       "a", "b", "c"},
      {"a name of 179 characters is whole",
       "Modem 1 960 0 0 960\r\nLog " + name179 + "\r\nUploads b\r\n" +
           "Downloads c\r\n",
       name179, "b", "c"},
      {"a keyword's value is the next item, whatever it is",
       "Modem 1 960 0 0 960\r\nLog Uploads a\r\nUploads b\r\nDownloads c\r\n",
       "Uploads", "b", "c"},
      {"an end-of-file mark glued to an item does not end the searches",
       "Modem 1 960 0 0 960 note\x1A\r\nLog act.log\x1A\r\nUploads\x1A "
       "b\r\nx\x1A Downloads \x1A\x1A c\r\n",
       "act.log", "b", "c"},
      {"empty path at the end of the file",
       "Modem 1 960 0 0 960\r\nLog a\r\nUploads b\r\nDownloads", "a", "b", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // The readers run in the test's own process here, so each row needs Modem, Log, Uploads and
    // Downloads in that order. A row that lacks one belongs with the fault tests, which run the
    // readers in a child.
    const Reading r = ReadControl(row.Bytes);
    EXPECT_EQ(row.Log, r.Log);
    EXPECT_EQ(row.Upload, r.Upload);
    EXPECT_EQ(row.Download, r.Download);
  }
}

}  // namespace
