// engine_run.cc - the engine run: its tail, its start, its status.
//
// The status is the start error when the engine could not be started,
// else its termination word. Nothing here touches the work files: the
// main sequence erases the old ones and reports the transfer log.
#include "engine/engine_run.h"

#include "common/engine_command.h"
#include "platform/process.h"
#include "platform/spawn.h"
#include "text/failure.h"
#include "text/text_file.h"

namespace {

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

}  // namespace

CommandTail EngineTail(const EngineRequest& request) {
  const CommandTail tail = BuildCommandTail(request);
  if (IsCut(tail)) Fail("Engine", "command tail too long");
  return tail;
}

// The engine runs with the tail's arguments inside the taken block of
// memory.
std::uint16_t RunEngine(const CommandTail& tail) {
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
