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
#include "report/result_file.h"
#include "text/failure.h"
#include "text/text_file.h"

namespace {

void EraseIfThere(const FixedString& name) {
  if (Exists(name)) Erase(name);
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
  return run.StartError >= 2 ? run.StartError : run.Termination;
}

}  // namespace

std::uint16_t RunEngine(const EngineRequest& request) {
  const CommandTail tail = BuildCommandTail(request);
  EraseIfThere(request.TransferLog);
  EraseIfThere(request.Result);
  if (IsCut(tail)) Fail("Engine", "command tail too long");
  std::uint16_t status = StartEngine(tail);
  if (Exists(request.TransferLog)) {
    ProcessTransferLog(request.Result, request.TransferLog, request.Way,
                       request.ActivityLog, request.Drives);
    if (Exists(request.Result)) status = 0;
  }
  return status;
}
