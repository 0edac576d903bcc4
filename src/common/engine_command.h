// engine_command.h - the engine's command line: the words the driver
// writes and the engine reads.
//
// The arguments, in this order:
//
//     p<port> s<line rate> L<transfer log> [u<link rate> c l]
//         <transfer word> f @<send list>           to send
//         <transfer word> f <upload directory>.    to receive
//
// The transfer word names the way and the protocol; "c" has the engine
// watch the carrier, "l" says the line's rate is locked. The engine takes
// the options before the transfer word in any order, each once; the
// driver writes them in the order above, and the link rate with "c l" only
// when it differs from the line rate. A path is one argument, blanks and
// all; the upload directory's final "." is no part of it.
#pragma once

#include <string_view>

#include "common/direction.h"

/// The engine's protocols: ZMODEM with 8 KiB blocks, YMODEM batch with
/// 1 KiB blocks.
enum class EngineProtocol { Zmodem8k, Ymodem1k };

/// The letters that begin an option, its value following at once.
inline constexpr char kPortOption = 'p';
inline constexpr char kLineRateOption = 's';
inline constexpr char kTransferLogOption = 'L';
inline constexpr char kLinkRateOption = 'u';

/// The options that are a word alone.
inline constexpr std::string_view kWatchCarrierWord = "c";
inline constexpr std::string_view kRateLockedWord = "l";

/// The word between the transfer word and its target.
inline constexpr std::string_view kFilesWord = "f";

/// What begins a send's target, the send list's path after it.
inline constexpr char kSendListMark = '@';

/// What ends a receive's target, after the upload directory's path.
inline constexpr char kUploadDirectoryEnd = '.';

/// A transfer word and what it names.
struct TransferWord {
  std::string_view Word;
  Direction Way;  ///< Send or Get
  EngineProtocol Protocol;
};

/// Every transfer word the engine knows.
inline constexpr TransferWord kTransferWords[] = {
    {"smb", Direction::Send, EngineProtocol::Zmodem8k},
    {"ssb", Direction::Send, EngineProtocol::Ymodem1k},
    {"rmb", Direction::Get, EngineProtocol::Zmodem8k},
    {"rsb", Direction::Get, EngineProtocol::Ymodem1k},
};

/// The transfer word of `way` with `protocol`; empty for Direction::Neither.
std::string_view TransferWordOf(Direction way, EngineProtocol protocol);

/// True with `found` when `word` is a transfer word, compared exactly.
bool FindTransferWord(std::string_view word, TransferWord& found);

/// The environment variable in which the driver hands the engine its own
/// process id, so that the engine can tell its driver is already gone.
inline constexpr char kEngineParentIdVariable[] = "VIZAVE_PARENT_PID";
