// engine_run.cc - the engine run: tail, old files erased, run, status.
//
// Reads as the list of its steps. The status is the start error when the
// engine could not be started, else its termination word; a transfer log
// it left is turned into the result file and the activity-log lines, and
// then the status is 0. Nothing here is erased after the run: the main
// sequence removes the transfer log and the send list.
#include "engine/engine_run.h"

#include "engine/command_tail.h"
#include "platform/process.h"
#include "platform/spawn.h"
#include "report/activity_log.h"
#include "report/result_file.h"
#include "text/failure.h"
#include "text/text_file.h"

namespace {

void EraseIfThere(const FixedString& name) {
  if (Exists(name)) Erase(name);
}

// Why the engine could not be started, by its start error code.
std::string_view StartErrorReason(std::uint16_t code) {
  switch (code) {
    case 2:
      return "file not found";
    case 3:
      return "path not found";
    case 4:
      return "too many open files";
    case 5:
      return "access denied";
    case 8:
      return "not enough memory";
    case 10:
      return "environment too big";
    case 11:
      return "not a program";
    default:
      return "start failed";
  }
}

// One line for the sysop on standard error; standard output is OPUS's.
// A line that cannot be written is passed over: the exit code says it too.
void ReportStartError(std::uint16_t code) {
  FixedString line = MakeFixed("cannot start ");
  Append(line, kEnginePath);
  Append(line, ": ");
  Append(line, StartErrorReason(code));
  Append(line, "\n");
  SystemError ignored;
  const std::string_view text = View(line);
  WriteFile(kStandardError, text.data(), text.size(), ignored);
}

// Runs the engine with the tail's arguments inside the taken block of
// memory; returns the start error, or the termination word.
std::uint16_t StartEngine(const CommandTail& tail) {
  void* block = AllocateBlock(kEngineBlockSize);
  if (block == nullptr) FailHeapOverflow();
  ArgumentList arguments;
  MakeArgumentList(tail, kEngineName, arguments);
  const ChildRun run =
      RunChildProgram(kEnginePath, arguments.Pointers, kEngineParentIdVariable);
  FreeBlock(block);
  if (run.StartError >= 2) {
    ReportStartError(run.StartError);
    return run.StartError;
  }
  return run.Termination;
}

}  // namespace

std::uint16_t RunEngine(const EngineRequest& request) {
  const CommandTail tail = BuildCommandTail(request);
  EraseIfThere(request.TransferLog);
  EraseIfThere(request.Result);
  if (IsCut(tail)) Fail("Engine", "command tail too long");
  // Nothing is transferred that could not be logged.
  CheckActivityLog(request.ActivityLog);
  std::uint16_t status = StartEngine(tail);
  if (Exists(request.TransferLog)) {
    ProcessTransferLog(request.Result, request.TransferLog, request.Way,
                       request.ActivityLog, request.Drives);
    if (Exists(request.Result)) status = 0;
  }
  return status;
}
