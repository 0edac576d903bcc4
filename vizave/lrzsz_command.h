// lrzsz_command.h - the sz and rz command lines for each protocol.
//
// One place decides lrzsz's options: verbose enough to follow each file,
// binary, the block size of the protocol, and on receive the options that
// keep a caller's names from reaching outside the staging directory.
#pragma once

#include <string>
#include <vector>

#include "arguments.h"

namespace vizave {

/// sz with its options, "--", then the (absolute) paths to send.
std::vector<std::string> SenderCommand(Protocol kind,
                                       const std::vector<std::string>& paths);

/// rz with its options; run inside the staging directory.
std::vector<std::string> ReceiverCommand(Protocol kind);

/// The block size the transfer log names for a protocol.
unsigned BlockBytesOf(Protocol kind);

}  // namespace vizave
