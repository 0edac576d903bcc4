// engine_run.cc - stand-in until the engine run lands.
#include "engine/engine_run.h"

#include "text/text_file.h"

std::uint16_t RunEngine(const EngineRequest& request) {
  if (Exists(request.Files.TransferLog)) Erase(request.Files.TransferLog);
  if (Exists(request.Files.Result)) Erase(request.Files.Result);
  return 2;  // no engine was started
}
