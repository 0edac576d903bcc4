// control_reader_fault_test.cc - control files that end the run: a missing
// keyword, and a name that fills its FixedString. Each ends with its exact
// message and exit code 1, and never waits at the end of the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "control_file.h"
#include "text/limits.h"

namespace {

using test::PathExists;
using test::RunInChild;
using test::WriteFileBytes;

using test::kControlName;
using test::kListName;

void ReadAll() { test::ReadControlFile(); }

// The failure message for a name too long, as the failure path cuts it.
std::string TooLong(const std::string& word, const std::string& name) {
  return (word + " : name too long (" + name + ")").substr(0, kMessageCapacity);
}

class ControlReaderFaultTest : public test::ControlFileTest {};

TEST_F(ControlReaderFaultTest, MissingKeyword) {
  struct Row {
    std::string Bytes;
    std::string Message;
  };
  const Row rows[] = {
      {"", "Modem : keyword not found"},
      {"Log a\r\nUploads b\r\nDownloads c\r\nSend d\r\n",
       "Modem : keyword not found"},
      {"Modem=1 960 0 0 960\r\nLog a\r\n", "Modem : keyword not found"},
      {"Modem 1 960 0 0 960\r\n", "Log : keyword not found"},
      {"Modem 1 960 0 0 960\r\nLog=a\r\nUploads b\r\nDownloads c\r\n",
       "Log : keyword not found"},
      // The order is fixed: a Log before Modem is not seen.
      {"Log a\r\nModem 1 960 0 0 960\r\nUploads b\r\nDownloads c\r\n",
       "Log : keyword not found"},
      {"Modem 1 960 0 0 960\r\nLog a\r\nDownloads c\r\nSend d\r\n",
       "Uploads : keyword not found"},
      {"Modem 1 960 0 0 960\r\nLog a\r\nUploads b\r\nSend d\r\n",
       "Downloads : keyword not found"},
      // The values are read as the next items, so a Log read as the last
      // Modem value is no keyword.
      {"Modem 1 960 0 0\r\nLog a\r\nUploads b\r\nDownloads c\r\n",
       "Log : keyword not found"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Bytes);
    WriteFileBytes(kControlName, row.Bytes);
    const test::ChildOutcome out = RunInChild(ReadAll);
    EXPECT_EQ(1, out.ExitCode);
    EXPECT_EQ(row.Message, out.Stdout);
    EXPECT_FALSE(PathExists(kListName));
  }
}

TEST_F(ControlReaderFaultTest, NameThatFillsItsString) {
  const std::string full(kFixedCapacity, 'N');
  const std::string longer = "C:\\" + std::string(200, 'L') + ".ZIP";
  const std::string longerCut = longer.substr(0, kFixedCapacity);
  const std::string modem = "Modem 1 960 0 0 960\r\n";
  const std::string paths = "Log a\r\nUploads b\r\nDownloads c\r\n";
  struct Row {
    std::string Bytes;
    std::string Message;
  };
  const Row rows[] = {
      {modem + "Log " + full + "\r\n", TooLong("Log", full)},
      {modem + "Log " + longer + "\r\n", TooLong("Log", longerCut)},
      {modem + "Log a Uploads " + full + "\r\n", TooLong("Uploads", full)},
      {modem + "Log a Uploads b Downloads " + longer + "\r\n",
       TooLong("Downloads", longerCut)},
      {modem + paths + "Send " + full + "\r\n", TooLong("Send", full)},
      {modem + paths + "send C:\\A.ZIP\r\nsend " + longer,
       TooLong("Send", longerCut)},
      {modem + paths + "Send C:\\A.ZIP\r\nGET " + full + "\r\n",
       TooLong("Get", full)},
      {modem + paths + "Get " + longer + "\r\n", TooLong("Get", longerCut)},
      // A NUL byte would end the name early, so it too is refused.
      {modem + paths + "Send /x/a" + std::string(1, '\0') + "b.zip\r\n",
       "Send : name holds a NUL byte (/x/a)"},
      {modem + "Log /opus/op" + std::string(1, '\0') + "us.log\r\n",
       "Log : name holds a NUL byte (/opus/op)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Message);
    WriteFileBytes(kControlName, row.Bytes);
    const test::ChildOutcome out = RunInChild(ReadAll);
    EXPECT_EQ(1, out.ExitCode);
    EXPECT_EQ(row.Message, out.Stdout);
  }
}

}  // namespace
