// control_file.h - the control-file fixture the control tests share.
//
// A test writes a control file in a fresh directory and runs every reader
// on it, in the main sequence's order; port 1's line is /dev/null, which
// is no terminal, so the rate of the file comes through.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "capture.h"
#include "control/control_reader.h"
#include "control/send_list.h"

namespace test {

inline constexpr char kControlName[] = "EZapta01.ctl";
inline constexpr char kListName[] = "EZapta01.lst";

/// Everything the readers took from one control file.
struct Reading {
  ModemSettings Modem;
  std::string Log;
  std::string Upload;
  std::string Download;
  Direction Way;
  std::string SendList;  ///< its bytes, or "(no file)"
};

/// Runs every reader, in order, on the control file already written.
inline Reading ReadControlFile() {
  TextFile control;
  Open(control, MakeFixed(kControlName));
  Reading r;
  r.Modem = ReadModemSettings(control);
  r.Log = View(ReadLogPath(control, EmptyDriveMap()));
  const TransferDirectories directories =
      ReadTransferDirectories(control, EmptyDriveMap());
  r.Upload = View(directories.Upload);
  r.Download = View(directories.Download);
  r.Way = WriteSendList(control, MakeFixed(kListName), EmptyDriveMap());
  Close(control);
  r.SendList = ReadFileBytes(kListName);
  return r;
}

/// Writes `bytes` as the control file and reads it with every reader.
inline Reading ReadControl(const std::string& bytes) {
  WriteFileBytes(kControlName, bytes);
  return ReadControlFile();
}

/// A fresh directory to work in, port 1's line /dev/null.
class ControlFileTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZAPTA_PORT1", "/dev/null", 1); }
  void TearDown() override { unsetenv("ZAPTA_PORT1"); }
  ScopedTempDir dir_;
};

}  // namespace test
