// main_sequence.cc - the steps of a run, one per line.
//
// Owns every value of the run; each step sets its value before a later
// step reads it. The break report names the step a break came in.
#include "main/main_sequence.h"

#include "control/control_reader.h"
#include "control/send_list.h"
#include "dos/dos_path.h"
#include "dos/drive_map.h"
#include "engine/engine_run.h"
#include "main/banner.h"
#include "platform/process.h"
#include "platform/standard_handles.h"
#include "report/activity_log.h"
#include "report/result_file.h"
#include "serial/line_rate.h"
#include "text/text_file.h"

namespace {

void EraseIfThere(const FixedString& name) {
  if (Exists(name)) Erase(name);
}

}  // namespace

int ExitCodeOf(std::uint16_t status) {
  const int code = status & 0xFF;
  return (status != 0 && code == 0) ? 1 : code;
}

int RunMainSequence(const Variant& variant, const CommandLine& line) {
  OpenClosedStandardHandles();
  IgnoreBrokenPipes();
  InstallBreakHandler();
  SetBreakLocation("step 01 screen");
  ShowBanner(variant);
  SetBreakLocation("step 03 tables");
  InitMonthAbbreviations();
  SetBreakLocation("step 04 home");
  const FixedString home = GetHomeDirectory();
  SetBreakLocation("step 05 task");
  const std::uint8_t task = GetTaskNumber(line);
  const WorkFiles names = MakeWorkFileNames(variant, task);

  SetBreakLocation("step 07 control");
  DriveMap drives = ReadDriveMap();
  // A home cut to its capacity is another directory: relative DOS paths
  // then have none to be taken from.
  if (!IsFull(home)) SetDosCurrentDirectory(drives, View(home));
  // An emulator stores a DOS program's EZapta01.ctl as EZAPTA01.CTL.
  const WorkFiles files = FindWorkFiles(names, drives);
  TextFile control;
  Open(control, files.Control);
  ModemSettings modem = ReadModemSettings(control);
  modem.LineRate = MeasuredLineRate(modem.Port, modem.LineRate);
  const FixedString activityLog = ReadLogPath(control, drives);
  const TransferDirectories directories =
      ReadTransferDirectories(control, drives);
  const Direction direction = WriteSendList(control, files.SendList, drives);
  Close(control);

  SetBreakLocation("step 10 engine");
  EraseIfThere(files.TransferLog);
  EraseIfThere(files.Result);
  const CommandTail tail = EngineTail(
      {modem.Port, modem.LineRate, modem.LinkRate, direction, variant.Protocol,
       files.SendList, files.TransferLog, home, directories.Upload});
  // Nothing is transferred that could not be logged.
  CheckActivityLog(activityLog);
  std::uint16_t status = RunEngine(tail);
  const bool logged = Exists(files.TransferLog);
  if (logged) {
    ProcessTransferLog(files.Result, files.TransferLog, direction, activityLog,
                       drives);
    // A run that reported its transfers is a good one, however the engine
    // ended.
    if (Exists(files.Result)) status = 0;
  }

  SetBreakLocation("step 11 cleanup");
  if (logged) Erase(files.TransferLog);
  EraseIfThere(files.SendList);
  return ExitCodeOf(status);
}
