// arguments.h - the engine's command line, parsed into a plain record.
//
// ParseArguments is pure: it reads nothing but argv and reports the first
// bad argument by name. The grammar is the one the driver writes
// (common/engine_command.h); the meaning of each argument is in
// docs/vizave.md.
#pragma once

#include <cstdint>
#include <string>

#include "common/direction.h"
#include "common/engine_command.h"

namespace vizave {

/// Zmodem8k: ZMODEM with 8 KiB blocks (smb/rmb);
/// Ymodem1k: YMODEM batch with 1 KiB blocks (ssb/rsb).
using Protocol = EngineProtocol;

struct EngineArguments {
  int Port = 0;                     ///< p<N>: 1 or more
  std::uint32_t LineRate = 0;       ///< s<rate>
  std::string LogPath;              ///< L<log>
  bool HasLinkRate = false;         ///< u<rate> given
  std::uint32_t LinkRate = 0;       ///< u<rate>
  bool WatchCarrier = false;        ///< c
  bool RateLocked = false;          ///< l (the engine never changes speed)
  Direction Way = Direction::Send;  ///< Send, or Get to receive
  Protocol Kind = Protocol::Zmodem8k;
  std::string ListPath;    ///< send: the list after "@"
  std::string ReceiveDir;  ///< receive: the directory, final "." gone
};

/// The block size written to the transfer log for a protocol.
unsigned BlockBytesOf(Protocol kind);

/// Parses argv[1..argc-1]. On failure returns false and sets `error` to one
/// line (no newline) that names the bad or missing argument.
bool ParseArguments(int argc, const char* const argv[],
                    EngineArguments& arguments, std::string& error);

/// "dir/." -> "dir/", "/x/upload." -> "/x/upload", "." -> ".": drops the
/// one final dot; an empty result means the current directory. False when
/// the text does not end with a dot.
bool StripReceiveDot(const std::string& text, std::string& dir);

}  // namespace vizave
