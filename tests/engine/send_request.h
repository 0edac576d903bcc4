// send_request.h - the engine request the engine tests start from, and
// the engine run of one.
#pragma once

#include <cstdint>
#include <string>

#include "engine/engine_run.h"
#include "variants/variant.h"

namespace test {

/// A send of task 1 by `variant` on port 1 at 2400 bps (link rate the
/// same), its home directory `home`, its work files in the current
/// directory; a test changes only the fields it is about.
inline EngineRequest SendRequest(const Variant& variant = kVariantG,
                                 const std::string& home = "/home/my opus/") {
  const std::string prefix = variant.ProtocolName;
  EngineRequest request{};
  request.Port = 1;
  request.LineRate = 2400;
  request.LinkRate = 2400;
  request.Way = Direction::Send;
  request.Protocol = variant.Protocol;
  request.SendList = MakeFixed(prefix + "01.lst");
  request.TransferLog = MakeFixed("xfer01.log");
  request.HomeDirectory = MakeFixed(home);
  request.UploadDirectory = MakeFixed("upload/");
  return request;
}

/// The engine run of `request`: its tail, then the run.
inline std::uint16_t RunEngineFor(
    const EngineRequest& request = SendRequest()) {
  return RunEngine(EngineTail(request));
}

}  // namespace test
