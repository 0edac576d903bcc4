// command_tail.h - the engine's command tail and the arguments it holds.
//
// The tail is one text, cut at kFixedCapacity like every FixedString; the
// length it would have whole is kept beside it, so a cut tail is known
// and never handed on. The arguments are the tail split at the blanks of
// its fixed words alone: a path is one argument even when it holds a
// blank, and the arguments joined with single blanks give the tail back.
#pragma once

#include <cstdint>

#include "common/direction.h"
#include "common/engine_command.h"
#include "text/fixed_string.h"

/// What the engine is told, as plain values; the main sequence builds it
/// from the control file, the work file names and the deliverable's words.
struct EngineRequest {
  std::uint16_t Port;           ///< the serial port number
  std::uint32_t LineRate;       ///< the measured line rate
  std::uint16_t LinkRate;       ///< the caller's link rate
  Direction Way;                ///< which way the files go
  EngineProtocol Protocol;      ///< the deliverable's protocol
  FixedString SendList;         ///< the send list, written for the engine
  FixedString TransferLog;      ///< where the engine writes its report
  FixedString HomeDirectory;    ///< in front of the send list's name
  FixedString UploadDirectory;  ///< where received files go
};

/// Most arguments a tail can hold: every one after the first begins right
/// after a blank of the tail.
inline constexpr int kMaxTailArguments = kFixedCapacity + 1;

static_assert(kFixedCapacity <= 255, "argument starts are kept in 8 bits");

/// The command tail and where its arguments begin.
struct CommandTail {
  FixedString Text;  ///< the tail, cut at kFixedCapacity
  int Needed;        ///< the whole tail's length, cut or not
  int Count;         ///< number of arguments
  std::uint8_t Starts[kMaxTailArguments];  ///< each argument's first index
};

/// The tail of `request` in the engine's grammar (common/engine_command.h),
/// piece by piece: "p" and the port, " s" and the line rate, " L" and the
/// transfer log; " u", the link rate and " c l" when the link rate differs
/// from the line rate; then the transfer word of the way and protocol,
/// " f " and, for a send, "@", the home directory and the send list, or,
/// for a get, the upload directory and ".". Neither adds nothing.
CommandTail BuildCommandTail(const EngineRequest& request);

/// True when the whole tail did not fit its text, so the text is cut.
bool IsCut(const CommandTail& tail);

/// Argument `index` (0 is the first), or empty past the last.
FixedString TailArgument(const CommandTail& tail, int index);

/// A program's name and a tail's arguments laid out for the system: each
/// argument NUL-terminated in Bytes, Pointers null-terminated.
struct ArgumentList {
  char Bytes[kFixedCapacity + 1];  ///< the tail, a NUL after each argument
  const char* Pointers[kMaxTailArguments + 2];  ///< program, arguments, null
};

/// Fills `list` with `program` followed by the arguments of `tail`. The
/// list points into itself and into `program`: it is filled in place and
/// must not be copied.
void MakeArgumentList(const CommandTail& tail, const char* program,
                      ArgumentList& list);
