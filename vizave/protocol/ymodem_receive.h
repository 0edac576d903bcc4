// ymodem_receive.h - the YMODEM batch receiver as a state machine.
//
// It asks for each block 0 with 'C' every 3 seconds (after 30 silent
// seconds at the start of a session it asks with NAK, for checksums, and
// gives up at 60), takes SOH and STX blocks, ACKs each good one, NAKs a bad
// one once the line has been quiet for a second, NAKs the first EOT and
// ACKs the second, then asks for the next block 0 at once. The size from
// block 0 cuts the padding of the last block. A block out of sequence, a
// file the sink refuses, or a failed write cancels the whole batch: YMODEM
// cannot skip one file. Memory is one frame, whatever the peer sends. See
// docs/ymodem.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/transfer_machine.h"
#include "protocol/ymodem_block.h"

namespace vizave {

/// A YMODEM batch receiver; set up with InitYmodemReceiver.
struct YmodemReceiver {
  /// Where the receiver is in the batch.
  enum class Phase : std::uint8_t {
    WaitHeader,  ///< for block 0 of the next file or the end of the batch
    WaitData,    ///< for data blocks or EOT of the file in hand
    Done,        ///< the session is over: see Io.End
  };
  MachineIo Io;                                 ///< what the pump reads
  FileSink* Sink = nullptr;                     ///< where the files go
  Phase State = Phase::WaitHeader;              ///< where the session is
  YmodemCheck Check = YmodemCheck::Crc16;       ///< Checksum after a fall-back
  std::array<std::uint8_t, kMaxFrame> Frame{};  ///< the frame coming in
  std::size_t Fill = 0;           ///< bytes of Frame so far; 0 between frames
  std::size_t Need = 0;           ///< bytes of the whole frame
  bool Purging = false;           ///< dropping the rest of a bad frame
  bool PurgeLooksReal = false;    ///< the bad frame had a sane number
  std::int64_t PurgeLimitAt = 0;  ///< a purge ends by then whatever comes
  std::int64_t TimerAt = kNever;  ///< the next timeout
  int Tries = 0;                  ///< requests and NAKs for the awaited block
  std::uint8_t Expected = 0;      ///< number of the next new block
  bool FirstData = false;         ///< no data block of this file yet
  bool EotSeen = false;           ///< the first EOT was NAKed
  bool FileOpen = false;          ///< the sink has begun a file not yet ended
  std::size_t FileCount = 0;      ///< files offered so far
  std::uint64_t Size = kUnknownSize;  ///< announced size of the file
  std::uint64_t Stored = 0;           ///< bytes the sink took
  bool LastWasCan = false;  ///< the previous byte between frames was CAN
  int CanRun = 0;           ///< CAN bytes in a row, wherever they came
  bool CanRunSeen = false;  ///< a cancel's run in the frame or purge now
};

/// Requests, NAKs or duplicates for one block before giving up.
constexpr int kYmodemReceiveTries = 10;

/// A run of this many CAN bytes is the sender's cancel even inside a frame
/// that fails its check, one cut short, or noise being dropped (a sender
/// stopped mid-block sends its cancel there). A good block's data is data
/// whatever it holds.
constexpr int kYmodemCancelRun = 5;
/// The first block 0 of a session gets this many requests, the first
/// kYmodemReceiveTries with 'C', the rest with NAK (checksums).
constexpr int kYmodemFirstHeaderTries = 20;
/// Seconds between requests with 'C', in milliseconds.
constexpr std::int64_t kYmodemRequestEveryMillis = 3000;
/// How long to wait for the next data block before a NAK.
constexpr std::int64_t kYmodemBlockWaitMillis = 10000;
/// Silence that ends a frame cut short, or the purge of a bad one.
constexpr std::int64_t kYmodemQuietMillis = 1000;

/// Sets `receiver` up to store what arrives through `sink`.
void InitYmodemReceiver(YmodemReceiver& receiver, FileSink* sink);

/// Starts the session: the first 'C'.
void Start(YmodemReceiver& receiver, std::int64_t nowMillis);

/// Takes bytes from the sender.
void Input(YmodemReceiver& receiver, const std::uint8_t* data, std::size_t size,
           std::int64_t nowMillis);

/// Runs the timers: requests again, NAKs, or gives up.
void Tick(YmodemReceiver& receiver, std::int64_t nowMillis);

/// Nothing to stream: a receiver only answers. Present for the pump.
void Produce(YmodemReceiver& receiver, std::size_t room,
             std::int64_t nowMillis);

/// Our cancel: CAN bytes and backspaces in Out, the file CutShort.
void Cancel(YmodemReceiver& receiver, std::int64_t nowMillis);

/// When Tick must next run, or kNever.
std::int64_t Deadline(const YmodemReceiver& receiver);

static_assert(TransferMachine<YmodemReceiver>);

}  // namespace vizave
